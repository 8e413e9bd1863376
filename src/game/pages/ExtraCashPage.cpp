/*
 * Pays a gold reward for watching a video. Start fixes the amount from the current stage and shows
 * the shut box; OnCollectBtnClicked plays the video, or goes straight on when videos are off;
 * OnAdover opens the box, adds the gold, saves it and pops the page after a delay. Closing with
 * the close button adds no gold.
 */
#include "game/pages/ExtraCashPage.h"

#include <algorithm>
#include <string>

#include "engine/anim/Tween.h"
#include "engine/core/Ref.h"
#include "game/data/DataManager.h"
#include "game/framework/AlwaysAdHere.h"
#include "game/framework/GameCommon.h"
#include "game/framework/UIManager.h"
#include "game/services/AdsController.h"
#include "game/services/AnalyticsController.h"

namespace {

// Silent when the audio service does not exist.
void PlaySound(const char* path) {
    if (AlwaysAdHere* service = AlwaysAdHere::GetInstance()) service->PlayEffect(path);
}

}  // namespace

UIPageFields ExtraCashPage::BindableFields() {
    return {
        PageField("closeBtn", &ExtraCashPage::closeBtn), PageField("collectBtn", &ExtraCashPage::collectBtn),
        PageField("closeBox", &ExtraCashPage::closeBox), PageField("openBox", &ExtraCashPage::openBox),
        PageField("reward", &ExtraCashPage::reward),     PageField("getGold", &ExtraCashPage::getGold)};
}

void ExtraCashPage::Start() {
    if (collectBtn) collectListener = collectBtn->onClick.AddListener([this] { OnCollectBtnClicked(); });
    if (closeBtn) closeListener = closeBtn->onClick.AddListener([this] { OnCloseClicked(); });
    DataManager& dm = DataManager::GetInstance();
    // The larger price counts: 300 and 450 give a reward of 450. It is fixed here, so the text
    // shown and the gold added later are the same number.
    rewardNum = std::max(dm.GetBuyRoleNeed(dm.ud.currentStage, 2), dm.GetBuyRoleNeed(dm.ud.currentStage, 1));
    if (reward) reward->SetText(GameCommon::GetShowStr(rewardNum));
    if (closeBox) closeBox->SetActive(true);
    if (openBox) openBox->SetActive(false);
    AnalyticsController::Event("activity_start", AnalyticsParams{{"activity_name", std::string(kAdSource)}});
    clicked = false;
}

void ExtraCashPage::OnDestroy() {
    if (collectBtn) collectBtn->onClick.RemoveListener(collectListener);
    if (closeBtn) closeBtn->onClick.RemoveListener(closeListener);
}

void ExtraCashPage::OnCollectBtnClicked() {
    // The flag is set before either path below, so a second press starts neither another video nor
    // another payment.
    if (clicked) return;
    clicked = true;
    PlaySound("Audio/click.wav");
    if (!DataManager::GetInstance().showRewardAd) {
        OnAdover();
        return;
    }
    // The video may end after the page is gone; then the box stays shut.
    engine::Ref<ExtraCashPage> self(this);
    AdsController::PlayRewardAd(
        [self] {
            if (ExtraCashPage* page = self.Get()) page->OnAdover();
        },
        kAdSource);
}

void ExtraCashPage::OnAdover() {
    if (closeBox) closeBox->SetActive(false);
    if (openBox) openBox->SetActive(true);
    DataManager& dm = DataManager::GetInstance();
    dm.ud.gold += rewardNum;
    // Saved before the animation and the delayed pop, so the gold is kept if the page goes away
    // during those 1.5 seconds.
    dm.SaveUserData();
    if (getGold) {
        getGold->gameObject()->SetActive(true);
        // Back to the setup pose first, so that the single, non-looping run on track 0 starts from
        // a known pose.
        getGold->Skeleton().SetToSetupPose();
        getGold->AnimationState().SetAnimation(0, "animation", false);
    }
    PlaySound("Audio/goldfly.wav");
    // Pops by name and captures nothing of the page, so the callback holds no pointer that could
    // outlive it.
    engine::Tween::DelayedCall(kCloseDelay, [] { UIManager::GetInstance().PopPage("ExtraCashPage"); });
    AnalyticsController::Event("activity_reward", AnalyticsParams{{"activity_name", std::string(kAdSource)},
                                                                  {"mode_level", dm.ud.currentStage}});
}

void ExtraCashPage::OnCloseClicked() {
    PlaySound("Audio/click.wav");
    UIManager::GetInstance().PopPage();
}
