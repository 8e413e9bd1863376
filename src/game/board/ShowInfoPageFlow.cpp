// ShowInfoPage: labels, starting a battle, the page's show and hide animations and the pages it opens.
#include "game/board/ShowInfoPage.h"

#include "engine/anim/SkeletonGraphic.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/storage/StoredSettings.h"
#include "engine/ui/UiSprite.h"
#include "game/battle/BattleEngine.h"
#include "game/battle/Role.h"
#include "game/board/ShowInfoPageInternal.h"
#include "game/data/ConstType.h"
#include "game/data/GlobalData.h"
#include "game/framework/GameCommon.h"
#include "game/framework/ResourcesManager.h"
#include "game/framework/UIManager.h"
#include "game/pages/ExtraCashPage.h"
#include "game/pages/HandBookPage.h"
#include "game/pages/OffLinePage.h"
#include "game/pages/SettingPage.h"
#include "game/services/AnalyticsController.h"

using namespace show_info_page;

// ---------------------------------------------------------------- labels and page flow

void ShowInfoPage::refreshUI() {
    // One flag drives both groups, so exactly one of them is asked to show. The recruit buttons
    // are not covered here; callers that need them updated also call RefreshAddButton.
    const bool battle = Dm().gameStart;
    SetShown(fight, battle);
    SetShown(info, !battle);
    // The number follows without a space: stage 7 reads "LEVEL7".
    SetText(stageLabel, "LEVEL" + std::to_string(Ud().currentStage));
    RefreshLife();
}

void ShowInfoPage::RefreshLife() {
    // Gold earned in the running battle is kept apart in tempGold and only added for display: 100
    // stored and 25 from the battle show as 125, while the record still holds 100.
    const double gold = Ud().gold + BattleEngine::GetInstance().tempGold;
    const engine::ui::Text* label = goldLabel;
    // Skips the formatting when neither amount nor label has changed. Comparing the label as well
    // makes the first call write even at 0 gold, since shownGoldLabel starts as nullptr, and makes
    // a newly bound label get its text.
    if (label != nullptr && label == shownGoldLabel && gold == shownGold) return;
    shownGold = gold;
    shownGoldLabel = label;
    SetText(goldLabel, GameCommon::GetShowStr(gold));
}

void ShowInfoPage::RefreshLifeBar() {
    BattleEngine& battle = BattleEngine::GetInstance();
    // The engine's values go to the fill amount unscaled, apart from the narrowing to float.
    if (enemyLifeProgress != nullptr)
        enemyLifeProgress->SetFillAmount(static_cast<float>(battle.GetEnemyPercent()));
    if (playerLifeProgress != nullptr)
        playerLifeProgress->SetFillAmount(static_cast<float>(battle.GetMySelfPercent()));
}

void ShowInfoPage::SaveLastTime() {
    // A heartbeat: a power cut that takes it back one beat only adds a few seconds of offline time.
    engine::StoredSettings::SetString(OffLinePage::kLastTimeKey, std::to_string(GameCommon::GetTimeGap()));
    engine::StoredSettings::SaveLazily();
}

void ShowInfoPage::OnPlaneClicked() {
    // A further click while the page is active is ignored, so a second copy is not stacked on top.
    if (UIManager::GetInstance().GetActiveUIPageByName("ExtraCashPage") != nullptr) return;
    UIManager::GetInstance().PushPage<ExtraCashPage>();
}

void ShowInfoPage::ShowFlyingModel() {
    Dm().FlyPlane();
}

void ShowInfoPage::onSettingBtnClicked() {
    UIManager::GetInstance().PushPage<SettingPage>();
    PlaySound(ConstType::BUTTON_SOUND_EFFECT);
}

void ShowInfoPage::OnHandBookBtnClicked() {
    PlaySound(ConstType::BUTTON_SOUND_EFFECT);
    UIManager::GetInstance().PushPage<HandBookPage>();
}

void ShowInfoPage::OnPlayBtnClicked() {
    DataManager& dm = Dm();
    BattleEngine& battle = BattleEngine::GetInstance();
    battle.startTime = engine::Time::time();
    // The last value is Chinese for "first time" when stageIndex is 0 and for "other" otherwise.
    // These are reported values, so changing the text would split the statistics.
    AnalyticsController::EventArgs("game_start", std::string("mode_level"), Ud().currentStage,
                                   std::string("activity_param1"),
                                   std::string(Ud().stageIndex == 0 ? "首次" : "其他"));
    PlaySound("Audio/start.wav");
    engine::Log::Info("start game");
    // The battle is set up before gameStart announces it, and refreshUI follows the flag because
    // it reads it to swap info for fight.
    battle.InitBattle(Ud().currentStage);
    dm.gameStart = true;
    refreshUI();
    // A super offer still open when the battle starts lapses: its kind is emptied and the
    // cool-down starts afresh. With no open offer, a running cool-down is left untouched. This
    // comes before RefreshAddButton so that the buttons are decided from the new state.
    if (!dm.superAdType.empty()) {
        dm.reduceSuperAdTime = false;
        dm.superAdType = "";
        dm.superAdTimeCold = GlobalData::GetSuperAdTime();
    }
    RefreshAddButton();
    PlayCameraAnimationStartGame();
    const StageData* stage = dm.GetStageByID(Ud().currentStage);
    // The intro plays just for stages flagged with startShow; a stage without data starts without
    // it.
    if (stage != nullptr && stage->startShow) startPlayAnimation();
}

void ShowInfoPage::PlayCameraAnimationStartGame() {
    SetTrigger(engine::GameObject::Find("CameraRoot"), "start");
}

void ShowInfoPage::startPlayAnimation() {
    if (startAnimation == nullptr) return;
    startAnimation->SetActive(true);
    SetTrigger(startAnimation, "start");
    // The overlay and the skeleton are hidden together after 1.2 seconds. Both are tested again,
    // as the delayed call runs in a later frame.
    Later(1.2f, [this] {
        SetShown(startAnimation, false);
        if (startSkeleton != nullptr) startSkeleton->gameObject()->SetActive(false);
    });
}

void ShowInfoPage::PlayStartSkeleton() {
    if (startSkeleton == nullptr) return;
    startSkeleton->gameObject()->SetActive(true);
    // An animation changes only the bones and slots it has keys for. Resetting both first keeps
    // the end pose of an earlier run from showing through; the animation then plays once on track
    // 0 without looping.
    startSkeleton->Skeleton().SetBonesToSetupPose();
    startSkeleton->Skeleton().SetSlotsToSetupPose();
    startSkeleton->AnimationState().SetAnimation(0, "animation", false);
}

Role* ShowInfoPage::GetHighestLevelRoleNearFirst(const std::vector<engine::Ref<Role>>& list) {
    Role* melee = nullptr;
    Role* ranged = nullptr;
    for (const auto& ref : list) {
        Role* role = ref.Get();
        if (role == nullptr || role->roleData == nullptr) continue;
        // `best` is a reference to one of the two pointers, so assigning it below updates the
        // leader of that type. Because of >=, the later of two equal levels wins: among melee
        // fighters of levels 2, 3 and 3, the last is kept.
        Role*& best = role->roleData->type == 1 ? melee : ranged;
        if (best == nullptr || role->roleData->level >= best->roleData->level) best = role;
    }
    // If both are null, this returns null as well, which is how an empty list or one of dead Refs
    // is reported. On equal levels the last line prefers melee: 3 against 3 gives the melee
    // fighter, 3 against 4 the ranged one.
    if (melee == nullptr) return ranged;
    if (ranged == nullptr) return melee;
    return melee->roleData->level < ranged->roleData->level ? ranged : melee;
}

void ShowInfoPage::InitStartAnimation() {
    Role* mine = GetHighestLevelRoleNearFirst(Dm().mySelfActors);
    Role* theirs = GetHighestLevelRoleNearFirst(Dm().enemyActors);
    // Portraits are set as a pair: if either side has no fighter with data, both stay as they are.
    if (mine == nullptr || theirs == nullptr) return;
    // The pictures live in the content package: they arrive in a later frame, when the page (or its
    // portraits) may be gone already, so the callback holds Refs, never the raw parts.
    auto setIcon = [](engine::ui::Image* image, const std::string& path) {
        if (image == nullptr || path.empty()) return;
        engine::Ref<engine::ui::Image> target(image);
        ResourcesManager::GetInstance().GetResourcesAsync<engine::Sprite>(
            path, [target, path](std::shared_ptr<engine::Sprite> sprite) {
                engine::ui::Image* portrait = target.Get();
                if (portrait == nullptr) return;
                std::shared_ptr<const engine::ui::UiSprite> picture =
                    engine::ui::UiSprite::FromSprite(sprite);
                // A failed load ends here with a warning, and the portrait keeps its present
                // picture.
                if (!picture) {
                    engine::Log::Warning("vok ShowInfoPage: no portrait picture " + path);
                    return;
                }
                portrait->SetOverrideSprite(std::move(picture));
            });
    };
    // roleData needs no test, because GetHighestLevelRoleNearFirst passes over roles without it.
    setIcon(selfIcon, mine->roleData->icon);
    setIcon(enemyIcon, theirs->roleData->icon);
}

void ShowInfoPage::PlayHideAnimation() {
    PlaySound("Audio/cut_to.wav");
    if (anim != nullptr) anim->SetTrigger("hide");
}

void ShowInfoPage::PlayShowAnimation() {
    PlaySound("Audio/cut_to.wav");
    if (anim != nullptr) anim->SetTrigger("show");
    // Gold and info stay hidden while the page animates in and return after 1.5 seconds.
    SetShown(goldbg, false);
    SetShown(info, false);
    Later(1.5f, [this] {
        SetShown(goldbg, true);
        SetShown(info, true);
    });
}

void ShowInfoPage::ShowChangeScene() {
    SetShown(goldbg, false);
    SetShown(info, false);
    // The delayed call fires the trigger itself and does not use PlayShowAnimation, which would
    // play the sound and hide both groups for another 1.5 seconds.
    Later(6.967f, [this] {
        SetShown(goldbg, true);
        SetShown(info, true);
        // The battle's hide animation moved the top bar off the screen; bring it back with the layout.
        if (anim != nullptr) anim->SetTrigger("show");
    });
}

void ShowInfoPage::OnOffLineClicked() {
    const int hours = engine::StoredSettings::GetInt(OffLinePage::kOfflineKey, 0);
    // With no stored hours there is nothing to offer, so the button is withdrawn and no page
    // opens.
    if (hours <= 0) {
        SetShown(offlineBtn, false);
        return;
    }
    // The value travels as std::any, which can be read back only as the exact type stored; the
    // cast fixes that type as int32_t.
    UIManager::GetInstance().PushPage<OffLinePage>({std::any(static_cast<int32_t>(hours))});
    // Opening the page does not use up the offer. The button stays until the "GetOffLineReward"
    // event reaches OffLineRewarded.
    SetShown(offlineBtn, true);
}

void ShowInfoPage::OffLineRewarded() {
    SetShown(offlineBtn, false);
}

void ShowInfoPage::OnUIMessage(UIMessageType type, const std::string& name) {
    if (type != UIMessageType::PopPage) return;
    if (name == "GameOverPage") {
        if (Ud().currentStage > 3) ShowFlyingModel();
        // A stage number without data means the record has moved past the last stage. It steps
        // back by one and is saved: if 50 is the last stage, 51 becomes 50.
        if (Dm().GetStageByID(Ud().currentStage) == nullptr) {
            Ud().currentStage -= 1;
            Dm().SaveUserData();
            UIManager::GetInstance().ShowToast("coming soon", 2.0f);
        } else if (BattleEngine::GetInstance().lastStageWon) {
            // The last stage was won and the record stayed on it: the player replays it.
            UIManager::GetInstance().ShowToast("coming soon", 2.0f);
        }
        // Runs after the stage number has been corrected, so the board and the event below use a
        // stage that was checked.
        IntScene();
        AnalyticsController::EventArgs(
            "game_unlock", std::string("mode_level"), Ud().currentStage, std::string("_active_duration"),
            static_cast<int32_t>(engine::StoredSettings::GetInt("PLAYED_TIME", 0)));
        // Opens the offline page by itself at most once in this page's life, and only while its
        // button is showing. Later openings need a click.
        if (offlineBtn != nullptr && offlineBtn->gameObject()->activeSelf() && !isOffLineShowed) {
            isOffLineShowed = true;
            OnOffLineClicked();
        }
    } else if (name == "OffLinePage" || name == "ExtraCashPage") {
        // Closing these pages leaves the fighters in place, so the board is not rebuilt; only the
        // labels and the recruit buttons, which depend on the gold, are brought up to date.
        refreshUI();
        RefreshAddButton();
    }
}
