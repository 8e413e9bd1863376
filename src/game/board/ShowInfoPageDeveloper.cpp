// ShowInfoPage: the developer panel of development builds.
#include "game/board/ShowInfoPage.h"

#include <algorithm>
#include <cmath>

#include "engine/anim/Tween.h"
#include "engine/app/Platform.h"
#include "engine/core/Log.h"
#include "engine/storage/StoredSettings.h"
#include "engine/ui/RectTransform.h"
#include "game/board/ShowInfoPageInternal.h"

using namespace show_info_page;

// ---------------------------------------------------------------- developer panel

void ShowInfoPage::onButtonClicked(int32_t level) {
    // The amount is ten to the power of level + 1: level 1 adds 100, level 2 adds 1000 and level 8
    // adds 1,000,000,000. Saving comes before the two refreshes, which bring the labels and the
    // recruit buttons in line with the new gold.
    Ud().gold += std::pow(10.0, level + 1);
    Dm().SaveUserData();
    refreshUI();
    RefreshAddButton();
}

void ShowInfoPage::ChangeStage(int32_t stage) {
    // Moving forward past the table would leave the board without a stage to build.
    int32_t last = 0;
    // Takes the highest stage number and not the entry count, so gaps in the table do no harm.
    // With a last stage of 50, a jump from 45 to 55 ends at 50. An empty table leaves `last` at 0
    // and the limit is not applied.
    for (const auto& entry : Dm().GetStageData()) last = std::max(last, entry.first);
    if (last > 0 && stage > last) {
        engine::Log::Info("vok developer panel: stage " + std::to_string(stage) + " is past the last stage " +
                          std::to_string(last) + "; staying at " + std::to_string(last));
        stage = last;
    }
    Ud().currentStage = stage;
    Dm().SaveUserData();
    // Comes last because the board is rebuilt for the stage just stored.
    IntScene();
}

// The build type decides only whether the panel shows; the handlers are attached either way. They
// go through Attach, so they are removed with the page's other clicks.
void ShowInfoPage::DealGM() {
    isDevelopmentBuild = engine::Platform::IsDevelopmentBuild() || engine::Platform::IsEditor();
    SetShown(GMBtn, isDevelopmentBuild);

    engine::ui::Button* goldButtons[] = {Button1, Button2, Button3, Button4,
                                         Button5, Button6, Button7, Button8};
    // `i` is captured by value, so each button keeps its own number; a reference would outlive the
    // loop variable.
    for (int32_t i = 0; i < 8; ++i) Attach(goldButtons[i], [this, i] { onButtonClicked(i + 1); });
    // Each of the three handlers below stores its own copy of this lambda, so it may outlive this
    // function.
    auto takeGold = [this](double amount) {
        Ud().gold -= amount;
        Dm().SaveUserData();
        refreshUI();
        RefreshAddButton();
    };
    Attach(Button9, [takeGold] { takeGold(100.0); });
    Attach(Button10, [takeGold] { takeGold(1000.0); });
    Attach(Button11, [takeGold] { takeGold(10000.0); });
    Attach(ButtonAdd104, [this] { OnAddRole(104); });
    Attach(ButtonAdd108, [this] { OnAddRole(108); });
    Attach(ButtonAdd204, [this] { OnAddRole(204); });
    Attach(ButtonAdd208, [this] { OnAddRole(208); });
    // Clears the fighters and sets all four indices back to 1, their starting value, before
    // saving, so that the rebuild works from the emptied data.
    Attach(clearRoleBtn, [this] {
        UserData& ud = Ud();
        ud.actorDict.clear();
        ud.nearIndex = 1;
        ud.farIndex = 1;
        ud.stageFarIndex = 1;
        ud.stageNearIndex = 1;
        Dm().SaveUserData();
        IntScene();
    });
    Attach(forewardOneBtn, [this] { ChangeStage(Ud().currentStage + 1); });
    Attach(forewardTenBtn, [this] { ChangeStage(Ud().currentStage + 10); });
    Attach(backwardOneBtn, [this] {
        // Stage 1 is the lowest; there the click does nothing.
        if (Ud().currentStage > 1) ChangeStage(Ud().currentStage - 1);
    });
    // Stages up to 10 go to 1, since subtracting would give 0 or less: 7 becomes 1, 23 becomes 13.
    Attach(backwardTenBtn, [this] { ChangeStage(Ud().currentStage <= 10 ? 1 : Ud().currentStage - 10); });
    // Wipes the whole settings store, not just the panel's keys; the user data already in memory
    // keeps its values.
    Attach(ClearBtn, [] {
        engine::StoredSettings::DeleteAll();
        engine::StoredSettings::Save();
    });
    Attach(closeGMBtn, [this] { SetShown(GMBtn, false); });
    Attach(debugBtn, [this] {
        auto* panel = GMBtn != nullptr ? GMBtn->GetComponent<engine::ui::RectTransform>() : nullptr;
        if (panel == nullptr) return;
        // x in the parent's space from the panel's left-edge anchor: 0 is wholly on the screen, the
        // tucked position leaves a strip and the slide handle showing at the left edge.
        const engine::Vector2 at = panel->anchoredPosition();
        // The tolerance absorbs rounding left by the tween. Only a panel resting at 0 is tucked
        // away; from any other x, even halfway through a slide, the click opens it.
        const float x = std::fabs(at.x) < 0.0001f ? kGMTuckedX : 0.0f;
        engine::Tweens::AnchorPos(*panel, &engine::ui::RectTransform::anchoredPosition,
                                  &engine::ui::RectTransform::SetAnchoredPosition, engine::Vector2(x, at.y),
                                  1.0f);
    });
    auto labelOf = [](engine::ui::Button* button) -> engine::ui::Text* {
        return button != nullptr ? button->gameObject()->GetComponentInChildren<engine::ui::Text>(true)
                                 : nullptr;
    };
    Attach(ButtonInsert, [this, labelOf] {
        // The flag flips first, so the label names the new state. A missing button gives a null
        // label, which SetText ignores.
        Dm().showInsertAd = !Dm().showInsertAd;
        SetText(labelOf(ButtonInsert), Dm().showInsertAd ? "插屏已开" : "插屏已关");
    });
    Attach(ButtonReward, [this, labelOf] {
        Dm().showRewardAd = !Dm().showRewardAd;
        SetText(labelOf(ButtonReward), Dm().showRewardAd ? "激励已开" : "激励已关");
    });
    const std::pair<engine::ui::Button*, int> groups[] = {{aBtn, 2}, {bBtn, 7}, {cBtn, 12}, {dBtn, 17}};
    for (const auto& [button, draw] : groups) {
        // A plain copy, because before C++20 a lambda cannot capture a structured binding such as
        // `draw`.
        const int value = draw;
        Attach(button, [value] {
            engine::StoredSettings::SetInt("ABVERSION_NEW1", value);
            engine::StoredSettings::Save();
        });
    }
}

// Only reads the user data and writes labels, skipping absent ones, so it can be called at any
// time after binding.
void ShowInfoPage::UpdateGMInfo() {
    const UserData& ud = Ud();
    SetText(wheelCount, "Wheel:" + std::to_string(ud.useWheelTimes));
    SetText(short2, "short2:" + std::to_string(ud.shortAdd2));
    SetText(short4, "short4:" + std::to_string(ud.shortAdd4));
    SetText(long2, "long2:" + std::to_string(ud.longAdd2));
    SetText(long4, "long4:" + std::to_string(ud.longAdd4));
}
