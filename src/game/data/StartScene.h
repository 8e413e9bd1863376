// StartScene: the loading page on the start scene's "Canvas". When it starts it draws the player's A/B
// group (first start: a number 0..19 and a gift of 2 gold), counts the start, opens the content package,
// then loads the tables and one fighter model per frame, shows the share done on the bar for at least
// loadingTime seconds and opens the main page on top of itself. It stays under the main page for the
// run. Not the main page (ShowInfoPage) and not the run configuration (GameConfig).
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/core/Ref.h"
#include "engine/core/Task.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "game/framework/UIPage.h"

class StartScene : public UIPage {
    MUSTER_COMPONENT(StartScene)

  public:
    static constexpr const char* kABVersionKey = "ABVERSION_NEW1";
    static constexpr const char* kStartTimesKey = "start_times";
    static constexpr const char* kIsFirstKey = "isfirst";
    static constexpr const char* kMusicPath = "Audio/Music/Music.mp3";
    // Gold given once, on the very first start.
    static constexpr double kFirstStartGold = 2.0;

    // Opens the main page; the board installs it at registration. Unset, changePage() logs an error.
    static inline std::function<void()> openMainPage;
    // The first-start draw, uniform over 0..19; tests may replace it (empty: the random source).
    static inline std::function<int32_t()> drawABVersion;

    // Makes the type known to templates: "progress", "loadingNode", "loadingPercent" are paths from the
    // component's object, "loadingTime" seconds. Safe to repeat.
    static void RegisterComponent();
    static UIPageFields BindableFields();
    std::string GetPageName() const override { return "StartScene"; }

    float loadingTime = 3.0f;  // minimum seconds the page stays
    float useTime = 0.0f;      // seconds the page has been running
    engine::Ref<engine::ui::Image> progress;
    engine::Ref<engine::GameObject> loadingNode;
    engine::Ref<engine::ui::Text> loadingPercent;
    int32_t totalLoad = 2;  // the content package and the tables
    int32_t tabCount = 1;   // models to preload, once known
    int32_t currentLoad = 0;
    bool changed = false;  // the main page has been opened
    float oldPercent = 0.0f;

    // Starts the loading task: the tables this frame, then one model per frame.
    void startChange();
    // Opens the main page, hides the loading layout and starts the music.
    void changePage();
    void ClickedAnyWhere();
    // Reports the device memory (whole GB) and whether it is a tablet as user properties.
    void CheckAdvice();

    // ---- the rules, small enough to test alone ----
    // "a" below 5, "b" 5..9, "c" 10..14, "d" from 15.
    static std::string ABFlagFor(int32_t group);
    // The board's fighter ids in cell order, then the stage's enemy ids ("101,102"), each id once.
    static std::vector<int32_t> PreloadList(const std::map<int32_t, int32_t>& actorDict,
                                            std::string_view enemyRoleIds);
    // Year, month and day in decimal without leading zeros, concatenated: 2025-03-03 gives "202533".
    static std::string DayKey(int year, int month, int day);
    // The day key of the wall clock's local date.
    static std::string TodayKey();
    static std::string StartTimesKey(std::string_view versionText);
    // A share 0..1 as a whole percent: 0.4 gives "40%".
    static std::string PercentText(float shown);
    // The share of steps done, never below an earlier one (kept in oldPercent) and at most 1.
    float ShownProgress();
    // The ids the loading task preloads (empty before the tables are loaded).
    const std::vector<int32_t>& preloadIds() const { return preloadList; }

    void RemapRefs(const engine::CloneMap& map) override;

  protected:
    void Start() override;
    void Update(float deltaTime) override;

  private:
    engine::Task LoadingTask();
    static int32_t DrawABVersion();

    std::vector<int32_t> preloadList;
};
