/*
 * Turns the time between two runs of the offline clock into banked whole hours, and the bank into
 * gold. RunOfflineClock updates the stored time and bank, and may push the page with the bank as
 * its data; Start then multiplies the hours by the current stage's bonus. The player takes that
 * sum once, or twice over through the rewarded video, and both ways end in FinishCollect, which
 * empties the bank and closes the page. The collected flag ties the two ways together, so one
 * opened page pays one time.
 */
#include "game/pages/OffLinePage.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <string>

#include "engine/anim/Tween.h"
#include "engine/core/Log.h"
#include "engine/core/Ref.h"
#include "engine/storage/StoredSettings.h"
#include "game/data/DataManager.h"
#include "game/data/GlobalData.h"
#include "game/framework/AlwaysAdHere.h"
#include "game/framework/EventManager.h"
#include "game/framework/GameCommon.h"
#include "game/framework/UIManager.h"
#include "game/framework/UserEventType.h"
#include "game/services/AdsController.h"
#include "game/services/AnalyticsController.h"

namespace {

void PlaySound(const char* path) {
    if (AlwaysAdHere* service = AlwaysAdHere::GetInstance()) service->PlayEffect(path);
}

// The object is switched on before it plays, and the pose is reset so that nothing of an earlier
// animation shows through. The animation runs once, without looping.
void PlayOnce(engine::SkeletonGraphic* skeleton) {
    if (skeleton == nullptr) return;
    skeleton->gameObject()->SetActive(true);
    skeleton->Skeleton().SetToSetupPose();
    skeleton->AnimationState().SetAnimation(0, "animation", false);
}

}  // namespace

// Adds the whole hours between the two times, given in seconds, to the bank and caps the sum at
// maxHour. With 2 hours banked and 9000 seconds gone, 9000 / 3600 = 2.5 is floored to 2 and the
// bank becomes 4, if the cap allows it. The half hour left over is not part of the result.
int32_t OffLinePage::BankedHours(int32_t banked, int64_t lastTime, int64_t now) {
    // A stored bank outside 0..maxHour was never written by the clock: read it as the nearest valid value.
    banked = std::clamp<int32_t>(banked, 0, GlobalData::maxHour);
    int64_t elapsed = 0;
    // A subtraction that overflows wraps to the wrong sign, so the direction is taken from
    // comparing the two times instead.
    if (__builtin_sub_overflow(now, lastTime, &elapsed))  // saturate: a gap beyond 64 bits is "very long"
        elapsed = lastTime < now ? std::numeric_limits<int64_t>::max() : std::numeric_limits<int64_t>::min();
    if (elapsed <= 0) {
        // The clock went back (or the stored time lies in the future): nothing was earned, and
        // nothing already banked is taken away.
        if (elapsed < 0)
            engine::Log::Warning("vok offline: the clock is behind LAST_TIME; nothing is banked");
        return banked;
    }
    // Whole hours in single precision, as the bank has always been counted; a gap beyond the cap
    // cannot add more than the cap, so the float never meets a 32-bit conversion it cannot make.
    const float hours = std::floor(static_cast<float>(elapsed) / 3600.0f);
    const int32_t earned =
        hours >= static_cast<float>(GlobalData::maxHour) ? GlobalData::maxHour : static_cast<int32_t>(hours);
    // Both terms lie within 0..maxHour, so the sum is at most twice the cap before it is cut back.
    return std::min<int32_t>(banked + earned, GlobalData::maxHour);
}

OfflineClockResult OffLinePage::RunOfflineClock() {
    OfflineClockResult result;
    const int64_t now = GameCommon::GetTimeGap();
    const std::string last = engine::StoredSettings::GetString(kLastTimeKey, "");
    int64_t lastTime = 0;
    // The whole text must be a number: "123x" parses as 123 but stops short of the end and is
    // refused, and a value too large for 64 bits sets ec.
    const auto parsed = std::from_chars(last.data(), last.data() + last.size(), lastTime);
    const bool readable =
        !last.empty() && parsed.ec == std::errc() && parsed.ptr == last.data() + last.size();
    // The old time has been read by now, and the new one is stored on every path, so the next run
    // counts from here and no gap is banked twice.
    engine::StoredSettings::SetString(kLastTimeKey, std::to_string(now));
    if (!readable) {
        // A damaged record is a first run: the clock starts now and nothing is banked from it.
        if (!last.empty())
            engine::Log::Error("vok offline: LAST_TIME \"" + last + "\" is not a time; the clock starts now");
        engine::StoredSettings::Save();
        return result;
    }
    const int32_t bank = BankedHours(engine::StoredSettings::GetInt(kOfflineKey, 0), lastTime, now);
    // The bank is saved whether or not the page opens. Hours not collected stay stored, and later
    // runs add to them up to the cap.
    engine::StoredSettings::SetInt(kOfflineKey, bank);
    engine::StoredSettings::Save();
    // One banked hour is enough to report the button; the page opens by itself only if a rewarded
    // video is ready too. The bank is pushed as an int32_t, the exact type OnReceiveData casts to.
    if (bank >= 1) {
        result.showButton = true;
        if (AdsController::adsInstance && AdsController::adsInstance->IsRewardAdReady()) {
            UIManager::GetInstance().PushPage<OffLinePage>({bank});
            result.pushed = true;
        }
    }
    return result;
}

UIPageFields OffLinePage::BindableFields() {
    return {PageField("closeBtn", &OffLinePage::closeBtn),   PageField("adBtn", &OffLinePage::adBtn),
            PageField("getBtn", &OffLinePage::getBtn),       PageField("goldCount", &OffLinePage::goldCount),
            PageField("getGoldAd", &OffLinePage::getGoldAd), PageField("getGold", &OffLinePage::getGold),
            PageField("adNode", &OffLinePage::adNode),       PageField("load", &OffLinePage::load)};
}

void OffLinePage::OnReceiveData(const PageData& data) {
    if (data.empty()) {
        engine::Log::Error("vok OffLinePage: pushed without the banked hours");
        return;
    }
    if (const auto* hours = std::any_cast<int32_t>(&data[0]))
        hour = *hours;
    else
        engine::Log::Error("vok OffLinePage: the banked hours are not an int");
}

void OffLinePage::Start() {
    collectAdClicked = false;
    collectClicked = false;
    // These listeners capture the bare page pointer, so OnDestroy has to remove them before the
    // page goes.
    if (closeBtn) closeListener = closeBtn->onClick.AddListener([this] { OnCloseClicked(); });
    if (adBtn) adListener = adBtn->onClick.AddListener([this] { OnAdBtnClicked(); });
    if (getBtn) getListener = getBtn->onClick.AddListener([this] { OnGetBtnClicked(); });

    DataManager& dm = DataManager::GetInstance();
    const StageData* stage = dm.GetStageByID(dm.ud.currentStage);
    if (stage == nullptr)
        engine::Log::Error("vok OffLinePage: no stage row " + std::to_string(dm.ud.currentStage));
    // The reward is fixed here once, so the payment matches the amount shown: a bonus of 50 and 3
    // hours give 150. Without a stage row it is 0.
    reward = (stage ? stage->bonus : 0.0) * hour;
    if (goldCount) goldCount->SetText(GameCommon::GetShowStr(reward));
    AnalyticsController::Event("activity_start",
                               AnalyticsParams{{"activity_name", std::string(kActivityName)}});
}

void OffLinePage::Update(float) {
    if (!AdsController::adsInstance) return;
    // Readiness can change while the page is open, so it is polled on each update; adNode and load
    // are always set to opposite states. Without an ads controller both keep their state.
    const bool ready = AdsController::adsInstance->IsRewardAdReady();
    if (adNode) adNode->SetActive(ready);
    if (load) load->SetActive(!ready);
}

void OffLinePage::OnDestroy() {
    if (closeBtn) closeBtn->onClick.RemoveListener(closeListener);
    if (adBtn) adBtn->onClick.RemoveListener(adListener);
    if (getBtn) getBtn->onClick.RemoveListener(getListener);
}

void OffLinePage::OnAdBtnClicked() {
    // A second click while the video runs is ignored, and so is a click after the plain collect
    // has paid.
    if (collectAdClicked || collected) return;
    collectAdClicked = true;
    PlaySound("Audio/click.wav");
    // With rewarded videos switched off, the doubled reward is paid at once, without a video.
    if (!DataManager::GetInstance().showRewardAd) {
        OnAdover();
        return;
    }
    // The video may end after the page is gone; then nothing is paid twice or popped.
    engine::Ref<OffLinePage> self(this);
    AdsController::PlayRewardAd(
        [self] {
            if (OffLinePage* page = self.Get()) page->OnAdover();
        },
        kAdSource);
}

void OffLinePage::OnAdover() {
    // One bank, one payment: a plain collect before the video ended has already paid it.
    if (collected) return;
    collected = true;
    DataManager& dm = DataManager::GetInstance();
    // The video pays double: a reward of 150 adds 300.
    dm.ud.gold += reward * 2;
    dm.SaveUserData();
    PlayOnce(getGoldAd);
    PlaySound("Audio/goldfly.wav");
    FinishCollect(kAdCollectCloseDelay);
    AnalyticsController::Event("activity_reward",
                               AnalyticsParams{{"activity_name", std::string(kActivityName)},
                                               {"mode_level", dm.ud.currentStage},
                                               {"activity_param1", std::string("是")}});
}

void OffLinePage::OnGetBtnClicked() {
    if (collectClicked || collected) return;
    collectClicked = true;
    // Set at once, so a video that is still running finds the bank already paid when it ends, and
    // OnAdover returns without adding anything.
    collected = true;
    PlayOnce(getGold);
    PlaySound("Audio/goldfly.wav");
    FinishCollect(kCollectCloseDelay);
    PlaySound("Audio/click.wav");
    DataManager& dm = DataManager::GetInstance();
    dm.ud.gold += reward;
    dm.SaveUserData();
    AnalyticsController::Event("activity_reward",
                               AnalyticsParams{{"activity_name", std::string(kActivityName)},
                                               {"mode_level", dm.ud.currentStage},
                                               {"activity_param1", std::string("否")}});
}

void OffLinePage::FinishCollect(float closeDelay) {
    // The close button may have popped the page in the meantime.
    engine::Ref<OffLinePage> self(this);
    // The close is delayed to leave the gold animation time to play; each way of collecting passes
    // its own delay.
    engine::Tween::DelayedCall(closeDelay, [self] {
        if (self) UIManager::GetInstance().PopPage("OffLinePage");
    });
    // The bank is emptied and the event raised right away, not after the delay, so closing the
    // page early cannot bring the paid hours back.
    engine::StoredSettings::SetInt(kOfflineKey, 0);
    engine::StoredSettings::Save();
    EventManager::GetInstance().TriggerEvent(std::string(EnumMemberName(UserEventType::GetOffLineReward)));
}

// Closing does not touch the bank: hours not yet collected remain stored for the next
// RunOfflineClock.
void OffLinePage::OnCloseClicked() {
    PlaySound("Audio/click.wav");
    UIManager::GetInstance().PopPage();
}
