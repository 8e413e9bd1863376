/*
 * Shows the result of a battle, pays for it and leads back to the board. OnReceiveData takes the
 * result and picks the layout; Start works out the base reward, saves it as paid and sets the
 * wheel turning; Update turns the pointer's angle into a multiplier and an extra amount on each
 * frame. The spin button stops the wheel and, after a video if videos are on, SeeAdOver adds that
 * extra amount. Both buttons end in RealClose, which plays the gold animation and pops the page
 * after a delay.
 */
#include "game/pages/GameOverPage.h"

#include <any>
#include <cmath>
#include <string>

#include "engine/anim/Animator.h"
#include "engine/core/Log.h"
#include "game/battle/BattleEngine.h"
#include "game/data/ConstType.h"
#include "game/data/DataManager.h"
#include "game/data/SettingType.h"
#include "game/framework/AlwaysAdHere.h"
#include "game/framework/EventManager.h"
#include "game/framework/GameCommon.h"
#include "game/framework/UIManager.h"
#include "game/framework/Util.h"
#include "game/services/AdsController.h"
#include "game/services/AnalyticsController.h"
#include "game/services/OnLineConfig.h"

namespace {

// Takes a Ref that may be empty, so a template without one of the parts still works.
void Show(const engine::Ref<engine::GameObject>& object, bool on) {
    if (object) object->SetActive(on);
}

void PlayEffect(const char* path) {
    if (AlwaysAdHere* service = AlwaysAdHere::GetInstance()) service->PlayEffect(path);
}

}  // namespace

UIPageFields GameOverPage::BindableFields() {
    using P = GameOverPage;
    return {PageField("thankBtn", &P::thankBtn),
            PageField("spinBtn", &P::spinBtn),
            PageField("failedReward", &P::failedReward),
            PageField("failProgress", &P::failProgress),
            PageField("percentText", &P::percentText),
            PageField("failNode", &P::failNode),
            PageField("victoryNode", &P::victoryNode),
            PageField("victoryReward", &P::victoryReward),
            PageField("pastNode", &P::pastNode),
            PageField("scaleText", &P::scaleText),
            PageField("victoryIcon", &P::victoryIcon),
            PageField("failedIcon", &P::failedIcon),
            PageField("getGoldVictory", &P::getGoldVictory),
            PageField("getGoldFailed", &P::getGoldFailed),
            PageField("moveAnimation", &P::moveAnimation),
            PageField("blue", &P::blue),
            PageField("orange", &P::orange),
            PageField("pointer", &P::pointer),
            PageField("buttonPressed", &P::buttonPressed),
            PageField("buttonNormal", &P::buttonNormal),
            PageField("adGold", &P::adGold),
            PageField("audio", &P::audio)};
}

void GameOverPage::OnReceiveData(const PageData& data) {
    if (data.size() < 2) {
        engine::Log::Error("vok GameOverPage: expected (isWin, deamgePercent), got " +
                           std::to_string(data.size()) + " values");
        return;
    }
    // The pointer form of any_cast gives null for another type instead of throwing. The match is
    // exact: a double 0.5 is refused where the float 0.5f is accepted. A refused call leaves isWin
    // and deamgePercent as they were.
    const bool* win = std::any_cast<bool>(&data[0]);
    const float* percent = std::any_cast<float>(&data[1]);
    if (win == nullptr || percent == nullptr) {
        engine::Log::Error("vok GameOverPage: expected a bool and a float");
        return;
    }
    isWin = *win;
    deamgePercent = *percent;
    // The frame the page is made in is drawn before it starts: show only the layout of this result.
    Show(victoryNode, isWin);
    Show(failNode, !isWin);
    Show(victoryIcon, isWin);
    Show(failedIcon, !isWin);
    Show(pastNode, false);
}

// OnReceiveData must have run before this, since every branch below depends on isWin and
// deamgePercent. The stage is settled first, then the reward, then the buttons and the payment
// that depend on it.
void GameOverPage::Start() {
    DataManager& dm = DataManager::GetInstance();
    isClicked = false;
    engine::Ref<GameOverPage> self(this);
    if (thankBtn)
        thankListener = thankBtn->onClick.AddListener([self] {
            if (self) self->ThankBtnClicked();
        });
    if (spinBtn)
        spinListener = spinBtn->onClick.AddListener([self] {
            if (self) self->SpinBtnClicked();
        });

    // The record's stage for now; a win corrects it below. With the record at 6 after a win, the
    // page works with stage 5, and after a loss at 6 it works with stage 6.
    currentStage = dm.ud.currentStage;
    const StageData* stage = nullptr;
    const bool lastStageWon = BattleEngine::GetInstance().lastStageWon;
    if (isWin) {
        Util::PassStage();
        // A win advanced the record past the stage just won, except on the last stage, where it stays.
        if (!lastStageWon) currentStage -= 1;
        stage = dm.GetStageByID(currentStage);
        // A bonus of 200 with a bonusBuff of 3 pays 600. A missing stage row pays 0, which also
        // takes the wheel away below.
        rewardGold = stage != nullptr ? stage->bonus * stage->bonusBuff : 0.0;
        Show(victoryNode, true);
        Show(failNode, false);
        if (victoryReward) victoryReward->SetText("+" + GameCommon::GetShowStr(rewardGold));
        if (stage != nullptr && scaleText) scaleText->SetText("x" + std::to_string(stage->bonusBuff));
        Show(pastNode, stage != nullptr && stage->bonusBuff > 1);
        Show(victoryIcon, true);
        Show(failedIcon, false);
        AnalyticsController::SetCurrentLevelProperty(currentStage);
    } else {
        stage = dm.GetStageByID(currentStage);
        // A loss pays the share of the bonus given by deamgePercent, without bonusBuff: 200 at
        // 0.25 pays 50.
        rewardGold = stage != nullptr ? stage->bonus * deamgePercent : 0.0;
        Show(victoryNode, false);
        Show(failNode, true);
        if (failedReward) failedReward->SetText("+" + GameCommon::GetShowStr(rewardGold));
        if (failProgress) failProgress->SetFillAmount(deamgePercent);
        // Rounded down, so 0.999 reads 99% and 100% appears only when the share is full.
        if (percentText)
            percentText->SetText(std::to_string(static_cast<int32_t>(std::floor(deamgePercent * 100.0f))) +
                                 "%");
        Show(victoryIcon, false);
        Show(failedIcon, true);
    }
    if (stage == nullptr)
        engine::Log::Error("vok GameOverPage: no stage row " + std::to_string(currentStage));
    // A result that pays nothing has nothing to multiply: no wheel and no video, only the way back.
    const bool offerWheel = rewardGold > 0.0;
    // With a wheel on offer and no skip on the stage row, this button starts hidden and the
    // delayed call further down brings it in.
    if (thankBtn) thankBtn->gameObject()->SetActive(!offerWheel || (stage != nullptr && stage->skip));
    if (spinBtn) spinBtn->gameObject()->SetActive(offerWheel);
    if (engine::GameObject* wheel = gameObject()->FindByPath("wheel")) wheel->SetActive(offerWheel);
    if (engine::GameObject* hint = gameObject()->FindByPath("noRewardHint")) hint->SetActive(!offerWheel);
    if (!offerWheel && thankBtn)
        if (auto* label = thankBtn->gameObject()->GetComponentInChildren<engine::ui::Text>(true))
            label->SetText("CONTINUE");  // there is nothing to say no to

    const int32_t lost = dm.ud.stageIndex;
    // Picks the multiplier table for the whole life of the page: stageIndex 0, 1 and 3 use
    // kFiveTable, 2 and 4 use kTenTable. The blue and orange parts follow the same choice.
    isFive = lost == 0 || lost % 2 != 0;
    Show(blue, isFive);
    Show(orange, !isFive);
    Show(buttonNormal, true);
    Show(buttonPressed, false);

    // The base reward is paid and saved here, before any button is pressed. The wheel's amount
    // comes on top: a reward of 100 at scale 5 adds 500 later, 600 in all.
    dm.ud.gold += rewardGold;
    dm.SaveUserData();

    // -36000000 degrees is 100000 full turns, spread over spinSpeed * 100000, so spinSpeed is the
    // time of one turn. The huge count keeps the wheel going for as long as the page is open.
    if (pointer && offerWheel) {
        // Linear: the default ease-out would start at twice the wheel's speed of half a turn a second.
        tween =
            engine::Tween::LocalRotate(*pointer, {0.0f, 0.0f, -36000000.0f}, ConstType::spinSpeed * 100000.0f,
                                       engine::RotateMode::FastBeyond360);
        tween.SetEase(engine::Ease::Linear);
    }
    // The callback holds a Ref to the button, not the page, and tests it because the page may be
    // gone when the delay ends.
    engine::Ref<engine::ui::Button> thanks = thankBtn;
    engine::Tween::DelayedCall(kThanksDelay, [thanks] {
        if (thanks) thanks->gameObject()->SetActive(true);
    });
    BattleEngine::GetInstance().tempGold = 0.0;
    // The Ref is cleared after the destroy, so SpinBtnClicked does not destroy the same object
    // again.
    if (DataManager::GetSettingByType(static_cast<int32_t>(SettingType::Effect)) == 0 && audio) {
        engine::Object::Destroy(audio.Get());
        audio = nullptr;
    }
    // Tests the record, which the win has already advanced, and not this page's currentStage:
    // normally this is the win of stage 1.
    Show(moveAnimation, dm.ud.currentStage == 2 && isWin);
    // Needs currentStage in its final form, so it comes after the win correction above.
    ApplyAbGroup();
    Update(0.0f);  // the spin button shows its amount from the first drawn frame
}

// Group "c" goes by the stage just played: below 3 nothing changes, 3 to 7 set 75, 8 to 12 set 60,
// and 13 upwards set 45. Group "d" sets 45 at every stage; any other group leaves the values
// alone.
void GameOverPage::ApplyAbGroup() {
    const std::string& group = DataManager::GetInstance().abFlag;
    if (group == "c") {
        if (currentStage < 3) return;
        if (currentStage <= 7) {
            SetGap(75);
        } else if (currentStage <= 12) {
            SetGap(60);
        } else {
            SetGap(45);
        }
    } else if (group == "d") {
        SetGap(45);
    }
}

// These are class-wide values of OnLineConfig, so they stay in force after the page is gone.
void GameOverPage::SetGap(int32_t value) {
    OnLineConfig::nature[0] = value;
    OnLineConfig::nature[1] = value;
    OnLineConfig::buyer[0] = value;
    OnLineConfig::buyer[1] = value;
}

// SeeAdOver pays the rewardAdGold left by the latest call, so the amount on the button and the
// amount paid agree.
void GameOverPage::Update(float) {
    scale = GetScale();
    rewardAdGold = rewardGold * scale;
    if (adGold) adGold->SetText(GameCommon::GetShowStr(rewardAdGold));
}

// Eight sectors of 45 degrees, with sector 0 centred on angle 0. At 45 the quotient is 0.5,
// rounded up to 1, which gives sector 7; at 270 it is 5.5, rounded up to 6, which gives sector 2.
int32_t GameOverPage::SectorOf(float zDegrees) {
    float z = std::fmod(zDegrees, 360.0f);
    // fmod keeps the sign of its input: -90 stays -90 and becomes 270 here.
    if (z < 0.0f) z += 360.0f;
    if (z <= 22.5f || z > 337.5f) return 0;
    // Each further 45 degrees counter-clockwise is one sector earlier on the face: 7, 6, ... 1.
    return 8 - static_cast<int32_t>(std::ceil((z - 22.5f) / 45.0f));
}

int32_t GameOverPage::ScaleOf(int32_t sector, bool five) {
    // Keeps the table lookups in range; a sector outside 0 to 7 gives a multiplier of 0.
    if (sector < 0 || sector >= 8) return 0;
    return five ? kFiveTable[static_cast<size_t>(sector)] : kTenTable[static_cast<size_t>(sector)];
}

int32_t GameOverPage::GetScale() const {
    // Without a pointer the angle counts as 0, so the multiplier is that of sector 0.
    const float z = pointer ? pointer->transform().localEulerAngles().z : 0.0f;
    return ScaleOf(SectorOf(z), isFive);
}

void GameOverPage::SpinBtnClicked() {
    PlayEffect(ConstType::BUTTON_SOUND_EFFECT);
    // Stops the wheel before the video starts, so Update keeps reading the same angle and the
    // amount does not change while the video plays.
    tween.Kill(false);
    if (audio) {
        engine::Object::Destroy(audio.Get());
        audio = nullptr;
    }
    Show(buttonPressed, true);
    Show(buttonNormal, false);
    // Takes further presses away, so one page starts one video at most.
    if (spinBtn) spinBtn->SetInteractable(false);
    if (!DataManager::GetInstance().showRewardAd) {
        SeeAdOver();
        return;
    }
    // The video may end after the page is gone; the Ref is then empty and SeeAdOver is not run.
    engine::Ref<GameOverPage> self(this);
    AdsController::PlayRewardAd(
        [self] {
            if (self) self->SeeAdOver();
        },
        kSpinPlacement);
}

void GameOverPage::SeeAdOver() {
    DataManager& dm = DataManager::GetInstance();
    dm.ud.gold += rewardAdGold;
    dm.ud.useWheelTimes += 1;
    // Gold and wheel count are saved together before the closing delay, so neither depends on the
    // page living through it.
    dm.SaveUserData();
    AnalyticsController::Event("activity_complete",
                               AnalyticsParams{{"activity_name", std::string("轮盘奖励")},
                                               {"mode_level", dm.ud.currentStage},
                                               {"activity_param1", std::to_string(scale)},
                                               {"activity_param2", std::string(isWin ? "成功" : "失败")}});
    RealClose();
}

void GameOverPage::ThankBtnClicked() {
    // Stops repeats of this button only; a close through the other button is caught by the closing
    // flag in RealClose.
    if (isClicked) return;
    if (AlwaysAdHere* service = AlwaysAdHere::GetInstance()) service->doVibrator(200);
    isClicked = true;
    PlayEffect(ConstType::BUTTON_SOUND_EFFECT);
    RealClose();
}

void GameOverPage::RealClose() {
    // Only the first close request leads back to the board.
    if (closing) return;
    closing = true;
    DataManager& dm = DataManager::GetInstance();
    bool isChangeScene = false;
    engine::SkeletonGraphic* gold = nullptr;
    if (isWin) {
        gold = getGoldVictory.Get();
        // The record already points at the next stage: after winning stage 4 it is 5, so rows 4
        // and 5 are compared and a different scene value means new scenery. A missing row counts
        // as no change.
        const int32_t stage = dm.ud.currentStage;
        // After the last stage the player replays it: the scenery stays.
        if (stage >= 3 && !BattleEngine::GetInstance().lastStageWon) {
            const StageData* before = dm.GetStageByID(stage - 1);
            const StageData* now = dm.GetStageByID(stage);
            if (before != nullptr && now != nullptr && before->scene != now->scene) {
                isChangeScene = true;
                // Runs at once, ahead of the delayed camera trigger and the ShowChangeScene event.
                GameCommon::InitScene();
            }
        }
    } else {
        gold = getGoldFailed.Get();
    }
    if (gold != nullptr) {
        gold->gameObject()->SetActive(true);
        gold->Skeleton().SetToSetupPose();
        gold->AnimationState().SetAnimation(0, "animation", false);
    }
    PlayEffect("Audio/goldfly.wav");

    // Captures only the flag, so it does not need the page to be alive. The page is popped before
    // the event is raised, so listeners run after the pop request.
    engine::Tween::DelayedCall(kCloseDelay, [isChangeScene] {
        if (DataManager::GetInstance().ud.currentStage >= 3) AdsController::PlayInsertAd(kInsertPlacement);
        UIManager::GetInstance().PopPage("GameOverPage", AnimationType::None);
        if (engine::GameObject* camera = engine::GameObject::Find("CameraRoot"))
            if (auto* animator = camera->GetComponent<engine::Animator>())
                animator->SetTrigger(isChangeScene ? "newstage" : "reset");
        EventManager::GetInstance().TriggerEvent(isChangeScene ? "ShowChangeScene" : "ShowShowInfoPage");
    });
}

void GameOverPage::OnDestroy() {
    if (thankBtn) thankBtn->onClick.RemoveListener(thankListener);
    if (spinBtn) spinBtn->onClick.RemoveListener(spinListener);
    // Ends the rotation along with the page in case the spin button was never pressed; it would
    // otherwise have nearly all of its 100000 turns left.
    tween.Kill(false);
}
