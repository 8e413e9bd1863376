// RatePage: the rating prompt: five stars; four or five open the game's store page. Not the decision
// to show it (Util::PassStage makes that, once per installation).
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "engine/ui/Button.h"
#include "engine/ui/Toggle.h"
#include "game/framework/UIPage.h"

class RatePage : public UIPage {
    MUSTER_COMPONENT(RatePage)
  public:
    static constexpr const char* kStorePrefix = "market://details?id=";

    static std::string GetPrefabPath() { return "Prefab/Stay/RatePage"; }
    static UIPageFields BindableFields();
    std::string GetPageName() const override { return "RatePage"; }
    // The store page of this game.
    static std::string StoreUrl();

    // Lights the first `count` stars.
    void SetStar(int32_t count);
    void OnButtonClicked(int32_t rate);
    void onCloseBtnClicked();

    engine::ui::Toggle* toggle1 = nullptr;
    engine::ui::Toggle* toggle2 = nullptr;
    engine::ui::Toggle* toggle3 = nullptr;
    engine::ui::Toggle* toggle4 = nullptr;
    engine::ui::Toggle* toggle5 = nullptr;
    engine::ui::Button* closeBtn = nullptr;
    std::array<engine::ui::Toggle*, 5> toggles{};
    engine::ui::Button* b1 = nullptr;
    engine::ui::Button* b2 = nullptr;
    engine::ui::Button* b3 = nullptr;
    engine::ui::Button* b4 = nullptr;
    engine::ui::Button* b5 = nullptr;
    int32_t rate = 0;

  protected:
    void Start() override;
    void OnDestroy() override;

  private:
    std::array<engine::ui::Button*, 5> StarButtons() const { return {b1, b2, b3, b4, b5}; }
    int closeListener = -1;
};
