#include "game/board/ShowInfoPage.h"

#include <algorithm>
#include <cmath>
#include <random>

#include "engine/anim/ParticleSystem.h"
#include "engine/anim/Tween.h"
#include "engine/app/Platform.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/input/Input.h"
#include "engine/physics/Physics.h"
#include "engine/render/components/Camera.h"
#include "engine/render/components/MeshRenderer.h"
#include "engine/storage/StoredSettings.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/UiSprite.h"
#include "game/battle/BattleEngine.h"
#include "game/battle/Role.h"
#include "game/data/ConstType.h"
#include "game/data/DataManager.h"
#include "game/data/GlobalData.h"
#include "game/framework/AlwaysAdHere.h"
#include "game/framework/EventManager.h"
#include "game/framework/GameCommon.h"
#include "game/framework/ResourcesManager.h"
#include "game/framework/UIManager.h"
#include "game/pages/ExtraCashPage.h"
#include "game/pages/HandBookPage.h"
#include "game/pages/NewRolePage.h"
#include "game/pages/OffLinePage.h"
#include "game/pages/SettingPage.h"
#include "game/services/AdsController.h"
#include "game/services/AnalyticsController.h"

namespace {

constexpr int kGroundMask = 512;  // layer 9: the ground the dragged fighter follows
constexpr int kPlaneMask = 1024;  // layer 10: the supply plane
constexpr int32_t kGuideCell = 3;
constexpr int32_t kGuideTarget = 13;
constexpr const char* kRecruitSound = "Audio/recruit.wav";

DataManager& Dm() {
    return DataManager::GetInstance();
}
UserData& Ud() {
    return DataManager::GetInstance().ud;
}
bool IsMelee(const Role* role) {
    return role != nullptr && role->roleData != nullptr && role->roleData->type == 1;
}
int32_t RoleId(const Role* role) {
    return role != nullptr && role->roleData != nullptr ? role->roleData->ID : 0;
}

}  // namespace

// ---------------------------------------------------------------- binding and set-up

UIPageFields ShowInfoPage::BindableFields() {
    using P = ShowInfoPage;
    return {
        PageField("settingBtn", &P::settingBtn),
        PageField("handbookBtn", &P::handbookBtn),
        PageField("playBtn", &P::playBtn),
        PageField("GMBtn", &P::GMBtn),
        PageField("Button1", &P::Button1),
        PageField("Button2", &P::Button2),
        PageField("Button3", &P::Button3),
        PageField("Button4", &P::Button4),
        PageField("Button5", &P::Button5),
        PageField("Button6", &P::Button6),
        PageField("Button7", &P::Button7),
        PageField("Button8", &P::Button8),
        PageField("Button9", &P::Button9),
        PageField("Button10", &P::Button10),
        PageField("Button11", &P::Button11),
        PageField("ButtonAdd104", &P::ButtonAdd104),
        PageField("ButtonAdd108", &P::ButtonAdd108),
        PageField("ButtonAdd204", &P::ButtonAdd204),
        PageField("ButtonAdd208", &P::ButtonAdd208),
        PageField("ButtonInsert", &P::ButtonInsert),
        PageField("ButtonReward", &P::ButtonReward),
        PageField("ClearBtn", &P::ClearBtn),
        PageField("debugBtn", &P::debugBtn),
        PageField("clearRoleBtn", &P::clearRoleBtn),
        PageField("forewardOneBtn", &P::forewardOneBtn),
        PageField("forewardTenBtn", &P::forewardTenBtn),
        PageField("backwardOneBtn", &P::backwardOneBtn),
        PageField("backwardTenBtn", &P::backwardTenBtn),
        PageField("aBtn", &P::aBtn),
        PageField("bBtn", &P::bBtn),
        PageField("cBtn", &P::cBtn),
        PageField("dBtn", &P::dBtn),
        PageField("wheelCount", &P::wheelCount),
        PageField("short2", &P::short2),
        PageField("short4", &P::short4),
        PageField("long2", &P::long2),
        PageField("long4", &P::long4),
        PageField("blackNode", &P::blackNode),
        PageField("stageLabel", &P::stageLabel),
        PageField("goldLabel", &P::goldLabel),
        PageField("enemyLifeProgress", &P::enemyLifeProgress),
        PageField("playerLifeProgress", &P::playerLifeProgress),
        PageField("addShortGoldBtn", &P::addShortGoldBtn),
        PageField("addShortAdBtn", &P::addShortAdBtn),
        PageField("addShortSuperAdBtn", &P::addShortSuperAdBtn),
        PageField("addLongGoldBtn", &P::addLongGoldBtn),
        PageField("addLongAdBtn", &P::addLongAdBtn),
        PageField("addLongSuperAdBtn", &P::addLongSuperAdBtn),
        PageField("info", &P::info),
        PageField("fight", &P::fight),
        PageField("summonBtn", &P::summonBtn),
        PageField("goldbg", &P::goldbg),
        PageField("closeGMBtn", &P::closeGMBtn),
        PageField("shortProgress", &P::shortProgress),
        PageField("longProgress", &P::longProgress),
        PageField("offlineBtn", &P::offlineBtn),
        PageField("shortText", &P::shortText),
        PageField("longText", &P::longText),
        PageField("moveAnimation", &P::moveAnimation),
        PageField("moveAnimation2", &P::moveAnimation2),
        PageField("selfIcon", &P::selfIcon),
        PageField("enemyIcon", &P::enemyIcon),
        PageField("startAnimation", &P::startAnimation),
        PageField("startSkeleton", &P::startSkeleton),
    };
}

void ShowInfoPage::OnReceiveData(const PageData&) {}

void ShowInfoPage::Awake() {
    actorNode = engine::GameObject::Find("actorNode");
    if (actorNode) {
        if (engine::GameObject* win = actorNode->FindChild("win"))
            Dm().ps = win->GetComponent<engine::ParticleSystem>();
    } else {
        engine::Log::Error("vok ShowInfoPage: the scene has no \"actorNode\"; the board stays empty");
    }
}

void ShowInfoPage::Start() {
    const OfflineClockResult offline = OffLinePage::RunOfflineClock();
    if (offline.pushed) isOffLineShowed = true;
    SetShown(offlineBtn, offline.showButton);

    selectDict.clear();
    for (int32_t i = 1; i <= 15; ++i)
        if (engine::GameObject* grid = engine::GameObject::Find("actorNode/self/grid" + std::to_string(i)))
            selectDict[i] = grid;

    UIManager& ui = UIManager::GetInstance();
    ui.RegisterUIMessage("GameOverPage", UIMessageType::PopPage, this);
    ui.RegisterUIMessage("ExtraCashPage", UIMessageType::PopPage, this);
    ui.RegisterUIMessage("OffLinePage", UIMessageType::PopPage, this);
    EventManager& em = EventManager::GetInstance();
    em.AddListener("FloorPointerDown", this, &ShowInfoPage::OnFloorPointerDown);
    em.AddListener("FloorPointerUp", this, &ShowInfoPage::OnFloorPointerUp);
    em.AddListener("FloorPointerEnter", this, &ShowInfoPage::OnFloorPointerEnter);
    em.AddListener("FloorPointerExit", this, &ShowInfoPage::OnFloorPointerExit);
    em.AddListener("HideShowInfoPage", this, &ShowInfoPage::PlayHideAnimation);
    em.AddListener("ShowShowInfoPage", this, &ShowInfoPage::PlayShowAnimation);
    em.AddListener("ShowChangeScene", this, &ShowInfoPage::ShowChangeScene);
    em.AddListener("GetOffLineReward", this, &ShowInfoPage::OffLineRewarded);

    Dm().gameStart = false;

    Attach(settingBtn, [this] { onSettingBtnClicked(); });
    Attach(handbookBtn, [this] { OnHandBookBtnClicked(); });
    Attach(playBtn, [this] { OnPlayBtnClicked(); });
    Attach(addShortGoldBtn, [this] { OnAddShortGoldBtnClicked(); });
    Attach(addShortAdBtn, [this] { OnAddShortAdBtnClicked(); });
    Attach(addShortSuperAdBtn, [this] { OnAddShortSuperAdBtnClicked(); });
    Attach(addLongGoldBtn, [this] { OnAddLongGoldBtnClicked(); });
    Attach(addLongAdBtn, [this] { OnAddLongAdBtnClicked(); });
    Attach(addLongSuperAdBtn, [this] { OnAddLongSuperAdBtnClicked(); });
    Attach(offlineBtn, [this] { OnOffLineClicked(); });

    anim = gameObject()->GetComponent<engine::Animator>();
    DealGM();
    IntScene();

    ResourcesManager& resources = ResourcesManager::GetInstance();
    Dm().attackedLabel = resources.GetResources<engine::Prefab>("Prefab/attackLabel.prefab");
    Dm().upgradeEffect = resources.GetResources<engine::Prefab>("Effect/change.prefab");
    Dm().bornEffect = resources.GetResources<engine::Prefab>("Effect/born.prefab");

    engine::Log::Info("vok total info:" + Ud().GetJsonString());
    GameCommon::InitScene();
    Later(0.5f, [] { GameCommon::PreLoadAudio("Audio/new_compound.wav"); });
    AnalyticsController::EventArgs("game_unlock", std::string("mode_level"), Ud().currentStage,
                                   std::string("_active_duration"),
                                   static_cast<int32_t>(engine::StoredSettings::GetInt("PLAYED_TIME", 0)));
}

void ShowInfoPage::OnDestroy() {
    engine::Log::Info("vok xxxc OnDestroy show");
    DetachAll();
    EventManager& em = EventManager::GetInstance();
    em.RemoveListener("FloorPointerDown", this, &ShowInfoPage::OnFloorPointerDown);
    em.RemoveListener("FloorPointerUp", this, &ShowInfoPage::OnFloorPointerUp);
    em.RemoveListener("FloorPointerEnter", this, &ShowInfoPage::OnFloorPointerEnter);
    em.RemoveListener("FloorPointerExit", this, &ShowInfoPage::OnFloorPointerExit);
    em.RemoveListener("HideShowInfoPage", this, &ShowInfoPage::PlayHideAnimation);
    em.RemoveListener("ShowShowInfoPage", this, &ShowInfoPage::PlayShowAnimation);
    em.RemoveListener("ShowChangeScene", this, &ShowInfoPage::ShowChangeScene);
    em.RemoveListener("GetOffLineReward", this, &ShowInfoPage::OffLineRewarded);
    UIManager& ui = UIManager::GetInstance();
    ui.UnRegisterUIMessage("GameOverPage", UIMessageType::PopPage, this);
    ui.UnRegisterUIMessage("ExtraCashPage", UIMessageType::PopPage, this);
    ui.UnRegisterUIMessage("OffLinePage", UIMessageType::PopPage, this);
}

// ---------------------------------------------------------------- small helpers

void ShowInfoPage::Attach(engine::ui::Button* button, std::function<void()> handler) {
    if (button == nullptr) return;
    hooks.push_back({button, button->onClick.AddListener(std::move(handler))});
}

void ShowInfoPage::DetachAll() {
    // Parts die with the page, but the panel's buttons may be gone first when the tree is torn down.
    for (const Hook& hook : hooks)
        if (hook.button != nullptr) hook.button->onClick.RemoveListener(hook.id);
    hooks.clear();
}

void ShowInfoPage::SetTrigger(engine::GameObject* object, const std::string& trigger) {
    if (object == nullptr) return;
    if (auto* animator = object->GetComponent<engine::Animator>()) animator->SetTrigger(trigger);
}

void ShowInfoPage::SetTrigger(engine::ui::Button* button, const std::string& trigger) {
    if (button != nullptr) SetTrigger(button->gameObject(), trigger);
}

void ShowInfoPage::SetShown(engine::GameObject* object, bool shown) {
    if (object != nullptr) object->SetActive(shown);
}

void ShowInfoPage::SetShown(engine::ui::Button* button, bool shown) {
    if (button != nullptr) button->gameObject()->SetActive(shown);
}

void ShowInfoPage::SetText(engine::ui::Text* label, const std::string& text) {
    if (label != nullptr) label->SetText(text);
}

void ShowInfoPage::PlaySound(const std::string& path) {
    if (AlwaysAdHere* service = AlwaysAdHere::GetInstance()) service->PlayEffect(path);
}

void ShowInfoPage::Vibrate() {
    if (AlwaysAdHere* service = AlwaysAdHere::GetInstance()) service->doVibrator(20);
}

engine::Vector3 ShowInfoPage::CellPosition(int32_t index) {
    const engine::Vector2 pos = GameCommon::GetPosByIndex(false, index);
    return {pos.x, ConstType::modelY, pos.y};
}

void ShowInfoPage::Later(float seconds, std::function<void()> call) {
    // The page may be inactive (the showcase hides it) but its delayed calls must still run.
    engine::Ref<ShowInfoPage> self(this);
    engine::Tweens::DelayedCall(seconds, [self, call = std::move(call)] {
        if (self) call();
    });
}

void ShowInfoPage::SpawnEffect(const std::shared_ptr<engine::Prefab>& effect, int32_t index) {
    if (!effect || !actorNode) return;
    engine::GameObject* instance = engine::Object::Instantiate(*effect, actorNode.Get());
    if (instance == nullptr) return;
    const engine::Vector3 cell = CellPosition(index);
    instance->transform().SetLocalPosition({cell.x, 1.5f, cell.z});
    engine::Object::Destroy(instance, 2.0f);
}

void ShowInfoPage::ReportGuide(const std::string& step) {
    AnalyticsController::EventArgs("activity_complete", std::string("activity_name"), std::string("guide"),
                                   std::string("activity_param1"), step);
}

std::optional<engine::Vector2> ShowInfoPage::ScreenPos() const {
    return engine::Input::FirstTouchPosition();
}

// ---------------------------------------------------------------- placement

int32_t ShowInfoPage::GetEmptyNewPos(int32_t roleId) const {
    const RoleData* row = Dm().GetRoleByID(roleId);
    const bool nearOrder = row != nullptr && row->type == 1 && Ud().currentStage > 2;
    const auto& order = nearOrder ? ConstType::emptyPriorityNear : ConstType::emptyPriorityFar;
    for (int32_t cell : order)
        if (Dm().GetMySelfRoleByIndex(cell) == nullptr) return cell;
    return 0;
}

void ShowInfoPage::OnAddRole(int32_t roleId) {
    const int32_t cell = GetEmptyNewPos(roleId);
    if (cell == 0) return;
    Ud().actorDict[cell] = roleId;
    AddOneActor(cell, roleId, false, true);
    SpawnEffect(Dm().bornEffect, cell);
    Dm().SaveUserData();
}

Role* ShowInfoPage::AddOneActor(int32_t index, int32_t id, bool isEnemy, bool withAnimation) {
    const engine::Vector2 pos = GameCommon::GetPosByIndex(isEnemy, index);
    const RoleData* row = Dm().GetRoleByID(id);
    if (row == nullptr) {
        engine::Log::Error("vok AddOneActor: no fighter " + std::to_string(id) + " in the table; cell " +
                           std::to_string(index) + " stays empty");
        return nullptr;
    }
    std::shared_ptr<engine::Prefab> model = Dm().GetActor(row->model);
    engine::GameObject* actor = nullptr;
    if (model) {
        actor = engine::Object::Instantiate(*model, actorNode.Get());
    } else {
        // Without its model the fighter still takes its cell, so the board and the battle stay whole.
        actor = engine::GameObject::Create("model", actorNode.Get());
    }
    if (actor == nullptr) return nullptr;
    Role* role = actor->AddComponent<Role>();
    actor->SetName(std::string(isEnemy ? "enemy_" : "self_") + std::to_string(row->type) + "_" +
                   std::to_string(row->ID) + "|" + std::to_string(index));
    (isEnemy ? Dm().enemyActors : Dm().mySelfActors).push_back(role);
    if (actorNode) actor->SetParent(actorNode.Get(), false);
    if (withAnimation) {
        actor->transform().SetLocalScale({0.0f, 0.0f, 0.0f});
        engine::Tweens::Scale(*actor, engine::Vector3(1.0f), 0.2f);
    }
    role->Init(id, isEnemy, index, {pos.x, ConstType::modelY, pos.y});
    return role;
}

void ShowInfoPage::InitActor(const std::map<int32_t, int32_t>& dict, bool isEnemy) {
    for (const auto& [cell, id] : dict) AddOneActor(cell, id, isEnemy, false);
}

void ShowInfoPage::CleanScene() {
    for (auto& role : Dm().mySelfActors)
        if (role) engine::Object::Destroy(role->gameObject());
    for (auto& role : Dm().enemyActors)
        if (role) engine::Object::Destroy(role->gameObject());
    Dm().mySelfActors.clear();
    Dm().enemyActors.clear();
}

void ShowInfoPage::IntScene() {
    std::map<int32_t, int32_t> enemies;
    if (const StageData* stage = Dm().GetStageByID(Ud().currentStage)) {
        enemies = Dm().GetEnemyInfo(*stage);
    } else {
        engine::Log::Error("vok IntScene: no stage " + std::to_string(Ud().currentStage) +
                           " in the table; no enemies are placed");
    }
    CleanScene();
    InitActor(enemies, true);
    const std::map<int32_t, int32_t> board = Ud().actorDict;  // a copy: placement writes the record
    InitActor(board, false);
    InitStartAnimation();
    refreshUI();
    RefreshAddButton();
}

void ShowInfoPage::ShowSelectIndex(int32_t index) {
    for (auto& [cell, grid] : selectDict) {
        if (!grid) continue;
        if (engine::GameObject* select = grid->FindChild("select")) select->SetActive(cell == index);
    }
}

void ShowInfoPage::PreLoadModel(const std::string& path) {
    if (Dm().IsHaveModel(path)) return;
    ResourcesManager::GetInstance().GetResourcesAsync<engine::Prefab>(
        path, [path](std::shared_ptr<engine::Prefab> prefab) {
            if (!prefab) return;
            DataManager::GetInstance().AddModel(path, prefab);
            engine::Log::Info("vok load:" + path + " succeed");
        });
}

// ---------------------------------------------------------------- recruiting

double ShowInfoPage::GetShortCost() const {
    return Dm().GetBuyRoleNeed(Ud().currentStage, 1);
}

double ShowInfoPage::GetLongCost() const {
    return Dm().GetBuyRoleNeed(Ud().currentStage, 2);
}

void ShowInfoPage::OnAddShortGoldBtnClicked() {
    SetTrigger(addShortGoldBtn, "Click");
    PlaySound(kRecruitSound);
    const double price = GetShortCost();
    if (price <= Ud().gold) {
        Ud().gold -= price;
        Ud().stageNearIndex += 1;
        OnAddRole(ConstType::nearLowestId);
        RefreshAddButton();
        refreshUI();
        Dm().SaveUserData();
    }
    if (Ud().currentStage == 2) ReportGuide("第2关招募棋子");
}

void ShowInfoPage::OnAddLongGoldBtnClicked() {
    SetTrigger(addLongGoldBtn, "Click");
    PlaySound(kRecruitSound);
    const double price = GetLongCost();
    if (price <= Ud().gold) {
        Ud().gold -= price;
        Ud().stageFarIndex += 1;
        OnAddRole(ConstType::farLowestId);
        RefreshAddButton();
        refreshUI();
        Dm().SaveUserData();
    }
    if (Ud().currentStage == 1) ReportGuide("第1关招募棋子");
}

void ShowInfoPage::OnAddShortAdBtnClicked() {
    SetTrigger(addShortAdBtn, "Click");
    PlaySound(kRecruitSound);
    engine::Ref<ShowInfoPage> self(this);
    auto done = [self] {
        if (self) self->SeeShortAdOver();
    };
    if (!Dm().showRewardAd)
        done();
    else
        AdsController::PlayRewardAd(done, "2倍招募近战");
}

void ShowInfoPage::OnAddLongAdBtnClicked() {
    SetTrigger(addLongAdBtn, "Click");
    PlaySound(kRecruitSound);
    engine::Ref<ShowInfoPage> self(this);
    auto done = [self] {
        if (self) self->SeeLongAdOver();
    };
    if (!Dm().showRewardAd)
        done();
    else
        AdsController::PlayRewardAd(done, "2倍招募远程");
}

void ShowInfoPage::OnAddShortSuperAdBtnClicked() {
    PlaySound(kRecruitSound);
    engine::Ref<ShowInfoPage> self(this);
    auto done = [self] {
        if (self) self->SeeShortSuperAdOver();
    };
    if (!Dm().showRewardAd)
        done();
    else
        AdsController::PlayRewardAd(done, "4倍招募近战");
}

void ShowInfoPage::OnAddLongSuperAdBtnClicked() {
    PlaySound(kRecruitSound);
    engine::Ref<ShowInfoPage> self(this);
    auto done = [self] {
        if (self) self->SeeLongSuperAdOver();
    };
    if (!Dm().showRewardAd)
        done();
    else
        AdsController::PlayRewardAd(done, "4倍招募远程");
}

void ShowInfoPage::SeeShortAdOver() {
    for (int i = 0; i < 2; ++i) OnAddRole(ConstType::nearLowestId);
    RefreshAddButton();
    Ud().shortAdd2 += 1;
    Dm().SaveUserData();
}

void ShowInfoPage::SeeLongAdOver() {
    for (int i = 0; i < 2; ++i) OnAddRole(ConstType::farLowestId);
    RefreshAddButton();
    Ud().longAdd2 += 1;
    Dm().SaveUserData();
}

void ShowInfoPage::SeeShortSuperAdOver() {
    for (int i = 0; i < 4; ++i) OnAddRole(ConstType::nearLowestId);
    reduceSuperAdTime(true);
    RefreshAddButton();
    Ud().shortAdd4 += 1;
    Dm().SaveUserData();
}

void ShowInfoPage::SeeLongSuperAdOver() {
    for (int i = 0; i < 4; ++i) OnAddRole(ConstType::farLowestId);
    reduceSuperAdTime(true);
    RefreshAddButton();
    Ud().longAdd4 += 1;
    Dm().SaveUserData();
}

void ShowInfoPage::reduceSuperAdTime(bool isReduce) {
    DataManager& dm = Dm();
    if (isReduce) {
        dm.reduceSuperAdTime = true;
        dm.superAdTimeCold = GlobalData::GetSuperAdTime();
        dm.superAdType = "";
    } else {
        dm.reduceSuperAdTime = false;
    }
}

void ShowInfoPage::ShowOnlyRecruitButton(engine::ui::Button* keep) {
    for (engine::ui::Button* button : {addShortGoldBtn, addShortAdBtn, addShortSuperAdBtn, addLongGoldBtn,
                                       addLongAdBtn, addLongSuperAdBtn})
        SetShown(button, button == keep);
}

void ShowInfoPage::RefreshAddButton() {
    DataManager& dm = Dm();
    SetShown(handbookBtn, false);
    SetShown(settingBtn, false);
    SetShown(blackNode, false);
    SetShown(moveAnimation, false);
    SetShown(moveAnimation2, false);
    SetText(shortText, GameCommon::GetShowStr(GetShortCost()));
    SetText(longText, GameCommon::GetShowStr(GetLongCost()));

    if (Ud().currentStage == 1) {
        GuideStageOne();
        return;
    }
    if (Ud().currentStage == 2) {
        GuideStageTwo();
        return;
    }

    SetShown(handbookBtn, true);
    SetShown(settingBtn, true);
    SetShown(playBtn, true);
    if (dm.mySelfActors.size() >= 15) {
        SetShown(summonBtn, false);
        return;
    }
    SetShown(summonBtn, true);

    const double longCost = GetLongCost();
    const bool longAffordable = longCost < Ud().gold;
    if (longAffordable)
        SetText(longText, GameCommon::GetShowStr(longCost));
    else if (!dm.reduceSuperAdTime)
        reduceSuperAdTime(true);

    const double shortCost = GetShortCost();
    const bool shortAffordable = shortCost < Ud().gold;
    if (shortAffordable)
        SetText(shortText, GameCommon::GetShowStr(shortCost));
    else if (!dm.reduceSuperAdTime)
        reduceSuperAdTime(true);

    bool offerNew = false;
    if (dm.superAdTimeCold > 0.0f) {
        dm.superAdType = "";
    } else if (dm.superAdType.empty()) {
        offerNew = true;
        if (!longAffordable && !shortAffordable) {
            static std::mt19937 random{std::random_device{}()};
            const int draw =
                drawSuperOfferKind ? drawSuperOfferKind() : std::uniform_int_distribution<int>(0, 1)(random);
            dm.superAdType = draw == 1 ? "long" : "short";
        } else if (!longAffordable) {
            dm.superAdType = "long";
        } else if (!shortAffordable) {
            dm.superAdType = "short";
        }
    }
    superOfferNew = offerNew;

    SetShown(addLongSuperAdBtn, false);
    SetShown(addShortSuperAdBtn, false);
    engine::Animator* playAnimator =
        playBtn != nullptr ? playBtn->gameObject()->GetComponent<engine::Animator>() : nullptr;
    if (playAnimator != nullptr) playAnimator->SetEnabled(true);

    if (longAffordable) {
        SetShown(addLongAdBtn, false);
        SetShown(addLongGoldBtn, true);
    } else {
        SetShown(addLongGoldBtn, false);
        if (dm.superAdType == "long") {
            SetShown(addLongAdBtn, false);
            SetShown(addLongSuperAdBtn, true);
            SetShown(longProgress, offerNew);
            if (offerNew) engine::Log::Info("vok longProgress active");
            if (playAnimator != nullptr) playAnimator->SetEnabled(false);
        } else {
            SetShown(addLongAdBtn, true);
        }
    }

    if (shortAffordable) {
        SetShown(addShortAdBtn, false);
        SetShown(addShortGoldBtn, true);
        return;
    }
    SetShown(addShortGoldBtn, false);
    if (dm.superAdType == "short") {
        SetShown(addShortAdBtn, false);
        SetShown(addShortSuperAdBtn, true);
        SetShown(shortProgress, offerNew);
        if (offerNew) engine::Log::Info("vok shortProgress active");
        if (playAnimator != nullptr) playAnimator->SetEnabled(false);
    } else {
        SetShown(addShortAdBtn, true);
    }
}

// ---------------------------------------------------------------- guidance of stages 1 and 2

void ShowInfoPage::GuideMoveStep() {
    SetShown(playBtn, false);
    SetShown(summonBtn, false);
    SetShown(moveAnimation, false);
    SetShown(moveAnimation2, true);
    SetTrigger(info, "moveRole");
}

void ShowInfoPage::GuideStartStep() {
    SetShown(playBtn, true);
    SetShown(moveAnimation, true);
    SetShown(moveAnimation2, false);
    SetTrigger(info, "clickStart");
    SetShown(summonBtn, false);
}

void ShowInfoPage::GuideStageOne() {
    const UserData& ud = Ud();
    if (ud.stageIndex == 0 && ud.stageFarIndex == 1) {
        SetShown(playBtn, false);
        SetShown(summonBtn, true);
        ShowOnlyRecruitButton(addLongGoldBtn);
        SetTrigger(addLongGoldBtn, "Scale");
        SetShown(blackNode, true);
        SetShown(moveAnimation, true);
        SetShown(moveAnimation2, false);
        SetTrigger(info, "clickLong");
    } else if (ud.stageIndex == 1 && ud.stageFarIndex == 1) {
        SetShown(playBtn, false);
        SetShown(summonBtn, true);
        ShowOnlyRecruitButton(addLongGoldBtn);
        SetShown(blackNode, true);
        engine::Log::Info("vok clickLong out");
        Later(1.6f, [this] { SetTrigger(addLongGoldBtn, "Scale"); });
        Later(1.6f, [this] {
            SetShown(moveAnimation, true);
            SetShown(moveAnimation2, false);
            SetTrigger(info, "clickLong");
            engine::Log::Info("vok clickLong in");
        });
    } else if (ud.stageIndex >= 2 || ud.stageIndex < 0) {
        SetShown(playBtn, true);
        SetShown(summonBtn, false);
    } else if (ud.stageIndex == 1 && ud.stageFarIndex < 2) {
        GuideStartStep();
    } else if (IsMelee(Dm().GetMySelfRoleByIndex(kGuideCell))) {
        GuideMoveStep();
    } else {
        GuideStartStep();
    }
}

void ShowInfoPage::GuideStageTwo() {
    const UserData& ud = Ud();
    if (ud.stageIndex != 0) {
        SetShown(playBtn, true);
        SetShown(summonBtn, false);
    } else if (ud.stageNearIndex == 1) {
        SetShown(playBtn, false);
        SetShown(summonBtn, true);
        ShowOnlyRecruitButton(addShortGoldBtn);
        SetShown(blackNode, true);
        Later(1.6f, [this] {
            SetTrigger(addShortGoldBtn, "Scale");
            SetShown(moveAnimation, true);
            SetShown(moveAnimation2, false);
            SetTrigger(info, "clickShort");
        });
    } else if (ud.stageNearIndex < 1) {
        // a damaged counter: leave the controls as the common part set them
    } else if (ud.shortMaxLevel == 1) {
        GuideMoveStep();
    } else {
        GuideStartStep();
    }
}

// ---------------------------------------------------------------- drag and merge

void ShowInfoPage::SetHeroUpOrDown(Role& role, bool isUp) {
    if (engine::GameObject* body = role.gameObject()->FindByPath(Role::kBodyPath))
        if (auto* renderer = body->GetComponent<engine::MeshRenderer>())
            renderer->SetFloat("_UseOutLine", isUp ? 1.0f : 0.0f);
    if (role.anim) role.anim->SetTrigger(isUp ? "jump" : "idle");
}

void ShowInfoPage::OnFloorPointerDown(int32_t index) {
    if (!clickActor) return;
    const int32_t stage = Ud().currentStage;
    const bool guided = stage == 1 || stage == 2;
    if (guided && index != kGuideCell) return;
    if (Role* role = Dm().GetMySelfRoleByIndex(index)) {
        isPointerDown = true;
        dargActor = role;
        selectedIndex = index;
        SetHeroUpOrDown(*role, true);
        PlaySound("Audio/pickup.wav");
    }
    if (guided) {
        const bool meleeOnGuideCell = IsMelee(Dm().GetMySelfRoleByIndex(kGuideCell));
        if (meleeOnGuideCell && (stage == 2 || Ud().stageFarIndex >= 2)) {
            SetShown(moveAnimation2, true);
            SetShown(moveAnimation, false);
            SetTrigger(info, "downRole");
        }
    }
}

void ShowInfoPage::OnFloorPointerEnter(int32_t index) {
    if (!isPointerDown || !dargActor) return;
    const int32_t target = Dm().GetMySelfHeroIdByIndex(index);
    const RoleData* dragged = dargActor->roleData;
    if (target == 0) {
        ShowSelectIndex(index);
        selectedIndex = index;
    } else if (dragged != nullptr && target == dragged->ID && dragged->upgradeId != 0) {
        ShowSelectIndex(index);
        selectedIndex = index;
        Vibrate();
    } else {
        ShowSelectIndex(-1);
        selectedIndex = dargActor->brickIndex;
        Vibrate();
    }
}

void ShowInfoPage::OnFloorPointerExit(int32_t) {}

void ShowInfoPage::OnFloorPointerUp(int32_t) {
    if (isPointerDown && dargActor) {
        Role& dragged = *dargActor;
        const int32_t stage = Ud().currentStage;
        if (stage == 1 || stage == 2) {
            if (selectedIndex != kGuideTarget) selectedIndex = kGuideCell;
            SetShown(moveAnimation, false);
            SetShown(moveAnimation2, true);
            SetTrigger(info, "moveRole");
        }
        SetHeroUpOrDown(dragged, false);
        isPointerDown = false;
        PlaySound("Audio/letdown.wav");

        const int32_t target = Dm().GetMySelfHeroIdByIndex(selectedIndex);
        const int32_t draggedId = RoleId(&dragged);
        if (target == 0) {
            Ud().actorDict.erase(dragged.brickIndex);
            dragged.brickIndex = selectedIndex;
            dragged.RefreshOriginalPos(CellPosition(selectedIndex));
            Ud().actorDict[selectedIndex] = draggedId;
            Dm().SaveUserData();
            if (stage == 1) {
                SetShown(moveAnimation, true);
                SetShown(moveAnimation2, false);
                SetTrigger(info, "clickStart");
                SetShown(playBtn, true);
                ReportGuide("第1关拖动棋子");
            }
        } else if (target == draggedId && selectedIndex == dragged.brickIndex) {
            dragged.RefreshOriginalPos(CellPosition(dragged.brickIndex));
        } else if (target == draggedId && dragged.roleData != nullptr && dragged.roleData->upgradeId != 0) {
            const int32_t upgradeId = dragged.roleData->upgradeId;
            const RoleData* next = Dm().GetRoleByID(upgradeId);
            if (IsMelee(Dm().GetMySelfRoleByIndex(selectedIndex))) {
                SetShown(playBtn, true);
                SetShown(moveAnimation, false);
                SetShown(moveAnimation2, false);
            }
            if (next == nullptr) {
                engine::Log::Error("vok merge: fighter " + std::to_string(upgradeId) +
                                   " is not in the table; the fighter goes back");
                dragged.RefreshOriginalPos(CellPosition(dragged.brickIndex));
            } else {
                int32_t& highest = next->type == 1 ? Ud().shortMaxLevel : Ud().longMaxLevel;
                if (next->level > highest) {
                    clickActor = false;
                    highest = next->level;
                    Dm().SaveUserData();
                    const int32_t cell = selectedIndex;
                    BeforeUpgradeAnimation();
                    PlayCameraAnimation(cell);
                    ShowNewRole(upgradeId);
                    PreLoadModel(next->model);
                    PlayUpgradeEffect();
                    if (next->type == 1 && stage == 2) ReportGuide("第2关拖动棋子");
                } else {
                    NormalUpgrade(selectedIndex);
                }
            }
        } else {
            // Cannot happen through the enter rule, but never leave a fighter hanging in the air.
            dragged.RefreshOriginalPos(CellPosition(dragged.brickIndex));
        }
    }
    ShowSelectIndex(-1);
}

void ShowInfoPage::NormalUpgrade(int32_t index) {
    SpawnEffect(Dm().bornEffect, index);
    PlaySound("Audio/compound.wav");
    Role* target = Dm().GetMySelfRoleByIndex(index);
    if (!dargActor || target == nullptr || dargActor->roleData == nullptr) return;
    const int32_t upgradeId = dargActor->roleData->upgradeId;
    const int32_t fromCell = dargActor->brickIndex;
    engine::GameObject* draggedObject = dargActor->gameObject();
    engine::GameObject* targetObject = target->gameObject();
    Dm().DeleteMyActor(fromCell);
    Dm().DeleteMyActor(index);
    Ud().actorDict.erase(fromCell);
    Ud().actorDict.erase(index);
    engine::Object::Destroy(draggedObject);
    engine::Object::Destroy(targetObject);
    dargActor = nullptr;
    Ud().actorDict[index] = upgradeId;
    AddOneActor(index, upgradeId, false, true);
    Dm().SaveUserData();
    RefreshAddButton();
    refreshUI();
}

void ShowInfoPage::BeforeUpgradeAnimation() {
    if (!dargActor || dargActor->roleData == nullptr) return;
    const int32_t cell = selectedIndex;
    const int32_t upgradeId = dargActor->roleData->upgradeId;
    const int32_t fromCell = dargActor->brickIndex;
    engine::GameObject* draggedObject = dargActor->gameObject();
    auto& mine = Dm().mySelfActors;
    mine.erase(std::remove(mine.begin(), mine.end(), dargActor), mine.end());
    Ud().actorDict.erase(cell);
    Ud().actorDict.erase(fromCell);
    engine::Object::Destroy(draggedObject);
    dargActor = nullptr;
    Ud().actorDict[cell] = upgradeId;
    Dm().SaveUserData();

    Role* target = Dm().GetMySelfRoleByIndex(cell);
    for (auto& role : mine)
        if (role && role.Get() != target) role->gameObject()->SetActive(false);
    if (target != nullptr) target->HideLifeStatus();
    gameObject()->SetActive(false);
}

void ShowInfoPage::PlayCameraAnimation(int32_t index) {
    SetTrigger(engine::GameObject::Find("CameraRoot"), "upgrade" + std::to_string(index));
}

void ShowInfoPage::ShowNewRole(int32_t newRoleId) {
    Later(4.2f, [this, newRoleId] {
        UIManager::GetInstance().PushPage<NewRolePage>({std::any(newRoleId)});
        RefreshAddButton();
        refreshUI();
    });
}

void ShowInfoPage::PlayUpgradeEffect() {
    PlaySound("Audio/new_compound.wav");
    Later(1.0f, [this] { DoRealPlayEffect(); });
}

void ShowInfoPage::DoRealPlayEffect() {
    const int32_t cell = selectedIndex;
    SpawnEffect(Dm().upgradeEffect, cell);
    Later(1.0f, [this, cell] {
        Role* old = Dm().GetMySelfRoleByIndex(cell);
        if (old == nullptr || old->roleData == nullptr) return;
        const int32_t upgradeId = old->roleData->upgradeId;
        engine::Object::Destroy(old->gameObject());
        Dm().DeleteMyActor(cell);
        if (Role* fresh = AddOneActor(cell, upgradeId, false, true)) fresh->HideLifeStatus();
        InitStartAnimation();
    });
    Later(2.5f, [this] {
        for (auto& role : Dm().mySelfActors) {
            if (!role) continue;
            role->gameObject()->SetActive(true);
            role->ShowLifeStatus();
        }
        clickActor = true;
        gameObject()->SetActive(true);
    });
}

// ---------------------------------------------------------------- frame step

void ShowInfoPage::DragActor() {
    const std::optional<engine::Vector2> touch = ScreenPos();
    if (!touch) return;
    engine::Camera* camera = engine::Camera::main();
    if (camera == nullptr) return;
    engine::RaycastHit hit;
    if (engine::Physics::Raycast(camera->ScreenPointToRay(*touch), engine::Physics::kInfinity, kGroundMask,
                                 hit))
        dargActor->gameObject()->transform().SetPosition(hit.point);
}

void ShowInfoPage::TapPlane(const engine::Vector2& screenPoint) {
    engine::Camera* camera = engine::Camera::main();
    if (camera == nullptr) return;
    engine::RaycastHit hit;
    if (!engine::Physics::Raycast(camera->ScreenPointToRay(screenPoint), engine::Physics::kInfinity,
                                  kPlaneMask, hit))
        return;
    if (hit.gameObject != nullptr && hit.gameObject->name() == "airplane" && !Dm().gameStart) {
        Dm().OutPlane();
        OnPlaneClicked();
    }
}

void ShowInfoPage::Update(float deltaTime) {
    DataManager& dm = Dm();
    const std::optional<engine::Vector2> touch = ScreenPos();
    if (isPointerDown && dargActor)
        DragActor();
    else if (touch)
        TapPlane(*touch);

    if (dm.gameStart) {
        BattleEngine::GetInstance().Update(deltaTime);
        RefreshLifeBar();
        RefreshLife();
    }
    if (dm.reduceSuperAdTime) dm.superAdTimeCold -= deltaTime;

    curCheck -= deltaTime;
    if (curCheck < 0.0f) {
        curCheck += checkGap;
        SaveLastTime();
        if (Ud().currentStage > 3) RefreshAddButton();
    }
    if (isDevelopmentBuild) UpdateGMInfo();
}

// ---------------------------------------------------------------- labels and page flow

void ShowInfoPage::refreshUI() {
    const bool battle = Dm().gameStart;
    SetShown(fight, battle);
    SetShown(info, !battle);
    SetText(stageLabel, "LEVEL" + std::to_string(Ud().currentStage));
    RefreshLife();
}

void ShowInfoPage::RefreshLife() {
    const double gold = Ud().gold + BattleEngine::GetInstance().tempGold;
    const engine::ui::Text* label = goldLabel;
    if (label != nullptr && label == shownGoldLabel && gold == shownGold) return;
    shownGold = gold;
    shownGoldLabel = label;
    SetText(goldLabel, GameCommon::GetShowStr(gold));
}

void ShowInfoPage::RefreshLifeBar() {
    BattleEngine& battle = BattleEngine::GetInstance();
    if (enemyLifeProgress != nullptr)
        enemyLifeProgress->SetFillAmount(static_cast<float>(battle.GetEnemyPercent()));
    if (playerLifeProgress != nullptr)
        playerLifeProgress->SetFillAmount(static_cast<float>(battle.GetMySelfPercent()));
}

void ShowInfoPage::SaveLastTime() {
    engine::StoredSettings::SetString(OffLinePage::kLastTimeKey, std::to_string(GameCommon::GetTimeGap()));
    engine::StoredSettings::Save();
}

void ShowInfoPage::OnPlaneClicked() {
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
    AnalyticsController::EventArgs("game_start", std::string("mode_level"), Ud().currentStage,
                                   std::string("activity_param1"),
                                   std::string(Ud().stageIndex == 0 ? "首次" : "其他"));
    PlaySound("Audio/start.wav");
    engine::Log::Info("start game");
    battle.InitBattle(Ud().currentStage);
    dm.gameStart = true;
    refreshUI();
    if (!dm.superAdType.empty()) {
        dm.reduceSuperAdTime = false;
        dm.superAdType = "";
        dm.superAdTimeCold = GlobalData::GetSuperAdTime();
    }
    RefreshAddButton();
    PlayCameraAnimationStartGame();
    const StageData* stage = dm.GetStageByID(Ud().currentStage);
    if (stage != nullptr && stage->startShow) startPlayAnimation();
}

void ShowInfoPage::PlayCameraAnimationStartGame() {
    SetTrigger(engine::GameObject::Find("CameraRoot"), "start");
}

void ShowInfoPage::startPlayAnimation() {
    if (startAnimation == nullptr) return;
    startAnimation->SetActive(true);
    SetTrigger(startAnimation, "start");
    Later(1.2f, [this] {
        SetShown(startAnimation, false);
        if (startSkeleton != nullptr) startSkeleton->gameObject()->SetActive(false);
    });
}

void ShowInfoPage::PlayStartSkeleton() {
    if (startSkeleton == nullptr) return;
    startSkeleton->gameObject()->SetActive(true);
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
        Role*& best = role->roleData->type == 1 ? melee : ranged;
        if (best == nullptr || role->roleData->level >= best->roleData->level) best = role;
    }
    if (melee == nullptr) return ranged;
    if (ranged == nullptr) return melee;
    return melee->roleData->level < ranged->roleData->level ? ranged : melee;
}

void ShowInfoPage::InitStartAnimation() {
    Role* mine = GetHighestLevelRoleNearFirst(Dm().mySelfActors);
    Role* theirs = GetHighestLevelRoleNearFirst(Dm().enemyActors);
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
                if (!picture) {
                    engine::Log::Warning("vok ShowInfoPage: no portrait picture " + path);
                    return;
                }
                portrait->SetOverrideSprite(std::move(picture));
            });
    };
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
    Later(6.967f, [this] {
        SetShown(goldbg, true);
        SetShown(info, true);
        // The battle's hide animation moved the top bar off the screen; bring it back with the layout.
        if (anim != nullptr) anim->SetTrigger("show");
    });
}

void ShowInfoPage::OnOffLineClicked() {
    const int hours = engine::StoredSettings::GetInt(OffLinePage::kOfflineKey, 0);
    if (hours <= 0) {
        SetShown(offlineBtn, false);
        return;
    }
    UIManager::GetInstance().PushPage<OffLinePage>({std::any(static_cast<int32_t>(hours))});
    SetShown(offlineBtn, true);
}

void ShowInfoPage::OffLineRewarded() {
    SetShown(offlineBtn, false);
}

void ShowInfoPage::OnUIMessage(UIMessageType type, const std::string& name) {
    if (type != UIMessageType::PopPage) return;
    if (name == "GameOverPage") {
        if (Ud().currentStage > 3) ShowFlyingModel();
        if (Dm().GetStageByID(Ud().currentStage) == nullptr) {
            Ud().currentStage -= 1;
            Dm().SaveUserData();
            UIManager::GetInstance().ShowToast("coming soon", 2.0f);
        } else if (BattleEngine::GetInstance().lastStageWon) {
            // The last stage was won and the record stayed on it: the player replays it.
            UIManager::GetInstance().ShowToast("coming soon", 2.0f);
        }
        IntScene();
        AnalyticsController::EventArgs(
            "game_unlock", std::string("mode_level"), Ud().currentStage, std::string("_active_duration"),
            static_cast<int32_t>(engine::StoredSettings::GetInt("PLAYED_TIME", 0)));
        if (offlineBtn != nullptr && offlineBtn->gameObject()->activeSelf() && !isOffLineShowed) {
            isOffLineShowed = true;
            OnOffLineClicked();
        }
    } else if (name == "OffLinePage" || name == "ExtraCashPage") {
        refreshUI();
        RefreshAddButton();
    }
}

// ---------------------------------------------------------------- developer panel

void ShowInfoPage::onButtonClicked(int32_t level) {
    Ud().gold += std::pow(10.0, level + 1);
    Dm().SaveUserData();
    refreshUI();
    RefreshAddButton();
}

void ShowInfoPage::ChangeStage(int32_t stage) {
    // Moving forward past the table would leave the board without a stage to build.
    int32_t last = 0;
    for (const auto& entry : Dm().GetStageData()) last = std::max(last, entry.first);
    if (last > 0 && stage > last) {
        engine::Log::Info("vok developer panel: stage " + std::to_string(stage) + " is past the last stage " +
                          std::to_string(last) + "; staying at " + std::to_string(last));
        stage = last;
    }
    Ud().currentStage = stage;
    Dm().SaveUserData();
    IntScene();
}

void ShowInfoPage::DealGM() {
    isDevelopmentBuild = engine::Platform::IsDevelopmentBuild() || engine::Platform::IsEditor();
    SetShown(GMBtn, isDevelopmentBuild);

    engine::ui::Button* goldButtons[] = {Button1, Button2, Button3, Button4,
                                         Button5, Button6, Button7, Button8};
    for (int32_t i = 0; i < 8; ++i) Attach(goldButtons[i], [this, i] { onButtonClicked(i + 1); });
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
        if (Ud().currentStage > 1) ChangeStage(Ud().currentStage - 1);
    });
    Attach(backwardTenBtn, [this] { ChangeStage(Ud().currentStage <= 10 ? 1 : Ud().currentStage - 10); });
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
        Dm().showInsertAd = !Dm().showInsertAd;
        SetText(labelOf(ButtonInsert), Dm().showInsertAd ? "插屏已开" : "插屏已关");
    });
    Attach(ButtonReward, [this, labelOf] {
        Dm().showRewardAd = !Dm().showRewardAd;
        SetText(labelOf(ButtonReward), Dm().showRewardAd ? "激励已开" : "激励已关");
    });
    const std::pair<engine::ui::Button*, int> groups[] = {{aBtn, 2}, {bBtn, 7}, {cBtn, 12}, {dBtn, 17}};
    for (const auto& [button, draw] : groups) {
        const int value = draw;
        Attach(button, [value] {
            engine::StoredSettings::SetInt("ABVERSION_NEW1", value);
            engine::StoredSettings::Save();
        });
    }
}

void ShowInfoPage::UpdateGMInfo() {
    const UserData& ud = Ud();
    SetText(wheelCount, "Wheel:" + std::to_string(ud.useWheelTimes));
    SetText(short2, "short2:" + std::to_string(ud.shortAdd2));
    SetText(short4, "short4:" + std::to_string(ud.shortAdd4));
    SetText(long2, "long2:" + std::to_string(ud.longAdd2));
    SetText(long4, "long4:" + std::to_string(ud.longAdd4));
}

void OpenMainPage() {
    UIManager::GetInstance().PushPage<ShowInfoPage>();
}
