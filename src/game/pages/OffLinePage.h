// OffLinePage: the offline earnings page: the gold banked while the game was closed (the stage's battle
// bonus for every banked hour), collected once, or doubled after a rewarded video. Also the offline
// clock the main page runs when it starts. Not the main page's offline button (the board owns that).
#pragma once

#include <cstdint>
#include <string>

#include "engine/anim/SkeletonGraphic.h"
#include "engine/core/GameObject.h"
#include "engine/ui/Button.h"
#include "engine/ui/Text.h"
#include "game/framework/UIPage.h"

// What the offline clock decided when the main page started.
struct OfflineClockResult {
    bool showButton = false;  // hours are banked: the main page shows its offline button
    bool pushed = false;      // the page was opened at once (a rewarded advertisement is ready)
};

class OffLinePage : public UIPage {
    MUSTER_COMPONENT(OffLinePage)
  public:
    static constexpr const char* kLastTimeKey = "LAST_TIME";
    static constexpr const char* kOfflineKey = "OFFLINE";
    static constexpr const char* kAdSource = "离线收益";
    static constexpr const char* kActivityName = "离线奖励";
    static constexpr float kAdCollectCloseDelay = 0.7f;
    static constexpr float kCollectCloseDelay = 1.5f;

    // The offline clock, run by the main page when it starts: banks the whole hours since "LAST_TIME"
    // into "OFFLINE" (capped at GlobalData::maxHour), stores the current time, and opens the page at
    // once when hours are banked and a rewarded advertisement is ready.
    static OfflineClockResult RunOfflineClock();
    // The bank after a start at `now` when the game was last seen at `lastTime`: whole hours added, capped
    // at maxHour, never below 0 and never lowered by a clock that went back.
    static int32_t BankedHours(int32_t banked, int64_t lastTime, int64_t now);

    static std::string GetPrefabPath() { return "Prefab/OffLinePage"; }
    static UIPageFields BindableFields();
    std::string GetPageName() const override { return "OffLinePage"; }
    // data[0]: the banked hours (int).
    void OnReceiveData(const PageData& data) override;

    void OnAdBtnClicked();
    // The doubled collect: the rewarded video's completion (or run at once without videos).
    void OnAdover();
    void OnGetBtnClicked();
    void OnCloseClicked();

    engine::ui::Button* closeBtn = nullptr;
    engine::ui::Button* adBtn = nullptr;
    engine::ui::Button* getBtn = nullptr;
    engine::ui::Text* goldCount = nullptr;
    engine::SkeletonGraphic* getGoldAd = nullptr;
    engine::SkeletonGraphic* getGold = nullptr;
    engine::GameObject* adNode = nullptr;
    engine::GameObject* load = nullptr;
    bool collectAdClicked = false;
    bool collectClicked = false;
    int32_t hour = 0;
    double reward = 0;

  protected:
    void Start() override;
    void Update(float deltaTime) override;
    void OnDestroy() override;

  private:
    // The bank is paid: empty it, tell the main page, pop after `closeDelay` seconds.
    void FinishCollect(float closeDelay);

    // The bank was paid by one of the two buttons; the page only waits to close.
    bool collected = false;
    int closeListener = -1;
    int adListener = -1;
    int getListener = -1;
};
