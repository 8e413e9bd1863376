// ShowInfoPage: binding the template's parts, the page's lifecycle, small helpers and opening the page.
#include "game/board/ShowInfoPage.h"

#include "engine/anim/ParticleSystem.h"
#include "engine/anim/Tween.h"
#include "engine/core/Log.h"
#include "engine/input/Input.h"
#include "engine/storage/StoredSettings.h"
#include "game/board/ShowInfoPageInternal.h"
#include "game/data/ConstType.h"
#include "game/framework/AlwaysAdHere.h"
#include "game/framework/EventManager.h"
#include "game/framework/GameCommon.h"
#include "game/framework/ResourcesManager.h"
#include "game/framework/UIManager.h"
#include "game/pages/OffLinePage.h"
#include "game/services/AnalyticsController.h"

using namespace show_info_page;

// ---------------------------------------------------------------- binding and set-up

UIPageFields ShowInfoPage::BindableFields() {
    using P = ShowInfoPage;
    // Each entry ties the name of a template part to the member that receives it, so a new part
    // needs both a member in the header and a line here. The members start as nullptr; the helpers
    // Attach, SetShown, SetText and SetTrigger accept that, while direct uses need their own
    // check.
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
    // The board belongs to the scene and not to this page's template, so it is looked up by name
    // here and held as a Ref, which reads as empty once the object is gone.
    actorNode = engine::GameObject::Find("actorNode");
    if (actorNode) {
        // The particle system goes to the shared game data. Without a "win" child, Dm().ps keeps
        // whatever it held before.
        if (engine::GameObject* win = actorNode->FindChild("win"))
            Dm().ps = win->GetComponent<engine::ParticleSystem>();
    } else {
        engine::Log::Error("vok ShowInfoPage: the scene has no \"actorNode\"; the board stays empty");
    }
}

void ShowInfoPage::Start() {
    const OfflineClockResult offline = OffLinePage::RunOfflineClock();
    // When the offline page was already opened here, the flag stops OnUIMessage from opening it a
    // second time after the first finished battle.
    if (offline.pushed) isOffLineShowed = true;
    SetShown(offlineBtn, offline.showButton);

    selectDict.clear();
    // The key is the cell number, the same one Floor reads from the object's name: i = 7 finds
    // "grid7" and fills selectDict[7]. A cell absent from the scene gets no entry, so lookups must
    // expect gaps in 1 to 15.
    for (int32_t i = 1; i <= 15; ++i)
        if (engine::GameObject* grid = engine::GameObject::Find("actorNode/self/grid" + std::to_string(i)))
            selectDict[i] = grid;

    // These three names are the ones OnUIMessage distinguishes. Another page whose closing matters
    // needs a registration here, a branch there and an UnRegisterUIMessage in OnDestroy.
    UIManager& ui = UIManager::GetInstance();
    ui.RegisterUIMessage("GameOverPage", UIMessageType::PopPage, this);
    ui.RegisterUIMessage("ExtraCashPage", UIMessageType::PopPage, this);
    ui.RegisterUIMessage("OffLinePage", UIMessageType::PopPage, this);
    popMessagesRegistered = true;
    // Each listener is removed in OnDestroy with the same name, object and method. Keep the two
    // lists in step, or the event manager is left holding a pointer to a destroyed page.
    EventManager& em = EventManager::GetInstance();
    em.AddListener("FloorPointerDown", this, &ShowInfoPage::OnFloorPointerDown);
    em.AddListener("FloorPointerUp", this, &ShowInfoPage::OnFloorPointerUp);
    em.AddListener("FloorPointerEnter", this, &ShowInfoPage::OnFloorPointerEnter);
    em.AddListener("FloorPointerExit", this, &ShowInfoPage::OnFloorPointerExit);
    em.AddListener("HideShowInfoPage", this, &ShowInfoPage::PlayHideAnimation);
    em.AddListener("ShowShowInfoPage", this, &ShowInfoPage::PlayShowAnimation);
    em.AddListener("ShowChangeScene", this, &ShowInfoPage::ShowChangeScene);
    em.AddListener("GetOffLineReward", this, &ShowInfoPage::OffLineRewarded);

    // refreshUI chooses between the fight and info groups by this flag, so it is cleared before
    // the scene is set up.
    Dm().gameStart = false;

    // The handlers capture the raw page. Going through Attach records each one, so DetachAll can
    // take it off a button that outlives the page.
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

    // Stays null when the page object has no Animator; the show and hide animations test for that
    // before they trigger it.
    anim = gameObject()->GetComponent<engine::Animator>();
    DealGM();
    IntScene();

    // The prefabs are kept in the shared game data, so each effect is instantiated from an object
    // that is already loaded. SpawnEffect skips an effect whose pointer is empty.
    ResourcesManager& resources = ResourcesManager::GetInstance();
    Dm().attackedLabel = resources.GetResources<engine::Prefab>("Prefab/attackLabel.prefab");
    Dm().upgradeEffect = resources.GetResources<engine::Prefab>("Effect/change.prefab");
    Dm().bornEffect = resources.GetResources<engine::Prefab>("Effect/born.prefab");

    engine::Log::Info("vok total info:" + Ud().GetJsonString());
    GameCommon::InitScene();
    // The preload needs nothing from the page, yet by going through Later it is dropped if the
    // page is destroyed within the half second.
    Later(0.5f, [] { GameCommon::PreLoadAudio("Audio/new_compound.wav"); });
    // The arguments after the event name alternate between key and value. OnUIMessage sends the
    // same event again after a result page closes, so both calls should keep the same keys. A
    // missing PLAYED_TIME counts as 0.
    AnalyticsController::EventArgs("game_unlock", std::string("mode_level"), Ud().currentStage,
                                   std::string("_active_duration"),
                                   static_cast<int32_t>(engine::StoredSettings::GetInt("PLAYED_TIME", 0)));
}

void ShowInfoPage::OnDestroy() {
    engine::Log::Info("vok xxxc OnDestroy show");
    // Button handlers capture this page, so they are taken off before anything else is undone.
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
    // Everything below this return is skipped for a page that never reached Start. Clean-up that
    // must run in that case too belongs above it.
    if (!popMessagesRegistered) return;
    UIManager& ui = UIManager::GetInstance();
    ui.UnRegisterUIMessage("GameOverPage", UIMessageType::PopPage, this);
    ui.UnRegisterUIMessage("ExtraCashPage", UIMessageType::PopPage, this);
    ui.UnRegisterUIMessage("OffLinePage", UIMessageType::PopPage, this);
}

// ---------------------------------------------------------------- small helpers

void ShowInfoPage::Attach(engine::ui::Button* button, std::function<void()> handler) {
    // A part that the template lacks is skipped here, which lets Start attach all its buttons
    // without testing each one.
    if (button == nullptr) return;
    // The id returned by AddListener is the only handle for removing this one handler, so it is
    // stored beside a Ref to its button.
    hooks.push_back({button, button->onClick.AddListener(std::move(handler))});
}

void ShowInfoPage::DetachAll() {
    // Parts die with the page, but the panel's buttons may be gone first when the tree is torn down.
    for (const Hook& hook : hooks)
        if (engine::ui::Button* button = hook.button.Get()) button->onClick.RemoveListener(hook.id);
    // With the list empty, a second call finds nothing to remove.
    hooks.clear();
}

void ShowInfoPage::SetTrigger(engine::GameObject* object, const std::string& trigger) {
    if (object == nullptr) return;
    // An object without an Animator is silently left alone, so callers may pass any object,
    // including the null result of a failed Find.
    if (auto* animator = object->GetComponent<engine::Animator>()) animator->SetTrigger(trigger);
}

void ShowInfoPage::SetTrigger(engine::ui::Button* button, const std::string& trigger) {
    // The null test has to come first, because gameObject() is called on the button before the
    // other overload can make its own check.
    if (button != nullptr) SetTrigger(button->gameObject(), trigger);
}

void ShowInfoPage::SetShown(engine::GameObject* object, bool shown) {
    if (object != nullptr) object->SetActive(shown);
}

void ShowInfoPage::SetShown(engine::ui::Button* button, bool shown) {
    // Switches the whole object that carries the button, so its children appear and disappear with
    // it.
    if (button != nullptr) button->gameObject()->SetActive(shown);
}

void ShowInfoPage::SetText(engine::ui::Text* label, const std::string& text) {
    if (label != nullptr) label->SetText(text);
}

void ShowInfoPage::PlaySound(const std::string& path) {
    // The service can be absent, in which case the sound is skipped and the caller carries on.
    // Vibrate follows the same rule.
    if (AlwaysAdHere* service = AlwaysAdHere::GetInstance()) service->PlayEffect(path);
}

void ShowInfoPage::Vibrate() {
    if (AlwaysAdHere* service = AlwaysAdHere::GetInstance()) service->doVibrator(20);
}

engine::Vector3 ShowInfoPage::CellPosition(int32_t index) {
    // The board lies in the x-z plane, so the second coordinate of the 2D position becomes z and
    // the height comes from modelY: (2, 3) turns into (2, modelY, 3).
    const engine::Vector2 pos = GameCommon::GetPosByIndex(false, index);
    return {pos.x, ConstType::modelY, pos.y};
}

void ShowInfoPage::Later(float seconds, std::function<void()> call) {
    // The page may be inactive (the showcase hides it) but its delayed calls must still run.
    engine::Ref<ShowInfoPage> self(this);
    // The lambda owns a Ref and tests it when the time is up. That test is what allows callers to
    // capture a raw `this` in `call`; a direct DelayedCall would not give them that.
    engine::Tweens::DelayedCall(seconds, [self, call = std::move(call)] {
        if (self) call();
    });
}

void ShowInfoPage::SpawnEffect(const std::shared_ptr<engine::Prefab>& effect, int32_t index) {
    // Both the prefab and the board are needed: the effect is parented to actorNode, and its
    // position below is local to that node.
    if (!effect || !actorNode) return;
    engine::GameObject* instance = engine::Object::Instantiate(*effect, actorNode.Get());
    if (instance == nullptr) return;
    const engine::Vector3 cell = CellPosition(index);
    // Only x and z come from the cell. The height is fixed at 1.5 and does not follow modelY.
    instance->transform().SetLocalPosition({cell.x, 1.5f, cell.z});
    engine::Object::Destroy(instance, 2.0f);
}

void ShowInfoPage::ReportGuide(const std::string& step) {
    // Two key and value pairs go out, and only the last value varies: the activity is "guide" for
    // each step, and `step` tells the steps apart.
    AnalyticsController::EventArgs("activity_complete", std::string("activity_name"), std::string("guide"),
                                   std::string("activity_param1"), step);
}

std::optional<engine::Vector2> ShowInfoPage::ScreenPos() const {
    return engine::Input::FirstTouchPosition();
}

void OpenMainPage() {
    UIManager::GetInstance().PushPage<ShowInfoPage>();
}
