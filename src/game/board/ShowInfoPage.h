// ShowInfoPage: the main page over the board. Recruits fighters, places, drags and merges them, plays
// the new-level showcase, starts battles and ticks the battle engine, rebuilds the board when a result
// page closes, guides the first two stages and carries the developer panel. Not the battle itself
// (BattleEngine) nor the pages it opens.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "engine/anim/Animator.h"
#include "engine/anim/SkeletonGraphic.h"
#include "engine/core/GameObject.h"
#include "engine/core/Ref.h"
#include "engine/math/Math.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "game/framework/UIPage.h"

class Role;

class ShowInfoPage : public UIPage {
    MUSTER_COMPONENT(ShowInfoPage)

  public:
    static std::string GetPrefabPath() { return "Prefab/ShowInfoPage"; }
    static UIPageFields BindableFields();
    std::string GetPageName() const override { return "ShowInfoPage"; }
    void OnReceiveData(const PageData& data) override;
    void OnUIMessage(UIMessageType type, const std::string& name) override;

    // ---- page parts (bound from the template's "name@" parts) ----
    engine::ui::Button* settingBtn = nullptr;
    engine::ui::Button* handbookBtn = nullptr;
    engine::ui::Button* playBtn = nullptr;
    engine::GameObject* GMBtn = nullptr;
    // The developer panel's tucked x (its anchored x; 0 is open).
    static constexpr float kGMTuckedX = -578.0f;
    engine::ui::Button* Button1 = nullptr;
    engine::ui::Button* Button2 = nullptr;
    engine::ui::Button* Button3 = nullptr;
    engine::ui::Button* Button4 = nullptr;
    engine::ui::Button* Button5 = nullptr;
    engine::ui::Button* Button6 = nullptr;
    engine::ui::Button* Button7 = nullptr;
    engine::ui::Button* Button8 = nullptr;
    engine::ui::Button* Button9 = nullptr;
    engine::ui::Button* Button10 = nullptr;
    engine::ui::Button* Button11 = nullptr;
    engine::ui::Button* ButtonAdd104 = nullptr;
    engine::ui::Button* ButtonAdd108 = nullptr;
    engine::ui::Button* ButtonAdd204 = nullptr;
    engine::ui::Button* ButtonAdd208 = nullptr;
    engine::ui::Button* ButtonInsert = nullptr;
    engine::ui::Button* ButtonReward = nullptr;
    engine::ui::Button* ClearBtn = nullptr;
    engine::ui::Button* debugBtn = nullptr;
    engine::ui::Button* clearRoleBtn = nullptr;
    engine::ui::Button* forewardOneBtn = nullptr;
    engine::ui::Button* forewardTenBtn = nullptr;
    engine::ui::Button* backwardOneBtn = nullptr;
    engine::ui::Button* backwardTenBtn = nullptr;
    engine::ui::Button* aBtn = nullptr;
    engine::ui::Button* bBtn = nullptr;
    engine::ui::Button* cBtn = nullptr;
    engine::ui::Button* dBtn = nullptr;
    engine::ui::Text* wheelCount = nullptr;
    engine::ui::Text* short2 = nullptr;
    engine::ui::Text* short4 = nullptr;
    engine::ui::Text* long2 = nullptr;
    engine::ui::Text* long4 = nullptr;
    engine::GameObject* blackNode = nullptr;
    engine::ui::Text* stageLabel = nullptr;
    engine::ui::Text* goldLabel = nullptr;
    engine::ui::Image* enemyLifeProgress = nullptr;
    engine::ui::Image* playerLifeProgress = nullptr;
    engine::ui::Button* addShortGoldBtn = nullptr;
    engine::ui::Button* addShortAdBtn = nullptr;
    engine::ui::Button* addShortSuperAdBtn = nullptr;
    engine::ui::Button* addLongGoldBtn = nullptr;
    engine::ui::Button* addLongAdBtn = nullptr;
    engine::ui::Button* addLongSuperAdBtn = nullptr;
    engine::GameObject* info = nullptr;
    engine::GameObject* fight = nullptr;
    engine::GameObject* summonBtn = nullptr;
    engine::GameObject* goldbg = nullptr;
    engine::ui::Button* closeGMBtn = nullptr;
    engine::GameObject* shortProgress = nullptr;
    engine::GameObject* longProgress = nullptr;
    bool clickActor = true;
    engine::ui::Button* offlineBtn = nullptr;
    engine::Ref<engine::GameObject> actorNode;
    engine::ui::Text* shortText = nullptr;
    engine::ui::Text* longText = nullptr;
    engine::GameObject* moveAnimation = nullptr;
    engine::GameObject* moveAnimation2 = nullptr;
    engine::Animator* anim = nullptr;
    bool isPointerDown = false;
    engine::Ref<Role> dargActor;
    int32_t selectedIndex = 0;
    std::map<int32_t, engine::Ref<engine::GameObject>> selectDict;
    engine::ui::Image* selfIcon = nullptr;
    engine::ui::Image* enemyIcon = nullptr;
    engine::GameObject* startAnimation = nullptr;
    engine::SkeletonGraphic* startSkeleton = nullptr;
    bool isOffLineShowed = false;
    // Set by Start: a board destroyed before its first frame has no page messages to undo.
    bool popMessagesRegistered = false;
    float checkGap = 20.0f;
    float curCheck = 5.0f;
    bool isDevelopmentBuild = false;
    // The 0-or-1 draw of the super offer when neither kind is affordable; empty: the process's
    // seeded random source (its "recruit.superOffer" stream). Tests set it to choose the kind.
    static inline std::function<int()> drawSuperOfferKind;

    // ---- placement ----
    int32_t GetEmptyNewPos(int32_t roleId) const;
    void OnAddRole(int32_t roleId);
    void OnAddShort() { OnAddRole(101); }
    void OnAddLong() { OnAddRole(201); }
    Role* AddOneActor(int32_t index, int32_t id, bool isEnemy, bool withAnimation);
    void InitActor(const std::map<int32_t, int32_t>& dict, bool isEnemy);
    void CleanScene();
    void IntScene();
    void ShowSelectIndex(int32_t index);
    void PreLoadModel(const std::string& path);

    // ---- recruiting ----
    double GetShortCost() const;
    double GetLongCost() const;
    void OnAddShortGoldBtnClicked();
    void OnAddLongGoldBtnClicked();
    void OnAddShortAdBtnClicked();
    void OnAddLongAdBtnClicked();
    void OnAddShortSuperAdBtnClicked();
    void OnAddLongSuperAdBtnClicked();
    void SeeShortAdOver();
    void SeeShortSuperAdOver();
    void SeeLongAdOver();
    void SeeLongSuperAdOver();
    void reduceSuperAdTime(bool isReduce);
    void RefreshAddButton();
    // What the recruit buttons are decided from.
    struct RecruitState {
        double gold = 0.0;
        double shortCost = 0.0;
        double longCost = 0.0;
        bool superOfferCooling = false;  // the super offer's cool-down is still running
        std::string superOfferKind;      // "short", "long" or "" (none yet)
    };
    // Which recruit buttons show, and the super offer after the decision.
    struct RecruitButtons {
        bool shortGold = false;
        bool shortAd = false;
        bool shortSuperAd = false;
        bool longGold = false;
        bool longAd = false;
        bool longSuperAd = false;
        std::string superOfferKind;
        bool offerNew = false;  // the super offer was chosen by this decision
    };
    // A kind is bought for gold when its price is below the gold, else by an ad; once the cool-down is
    // over, an unaffordable kind gets the super offer. `draw` (0: short, 1: long) is called only when
    // both kinds are unaffordable and a new offer is chosen.
    static RecruitButtons DecideRecruitButtons(const RecruitState& state, const std::function<int()>& draw);

    // ---- drag and merge ----
    void OnFloorPointerDown(int32_t index);
    void OnFloorPointerEnter(int32_t index);
    void OnFloorPointerExit(int32_t index);
    void OnFloorPointerUp(int32_t index);
    void SetHeroUpOrDown(Role& role, bool isUp);
    void NormalUpgrade(int32_t index);
    void BeforeUpgradeAnimation();
    void PlayCameraAnimation(int32_t index);
    void ShowNewRole(int32_t newRoleId);
    void PlayUpgradeEffect();
    void DoRealPlayEffect();

    // ---- page flow ----
    void onSettingBtnClicked();
    void OnHandBookBtnClicked();
    void OnPlayBtnClicked();
    void OnOffLineClicked();
    void OffLineRewarded();
    void refreshUI();
    void RefreshLife();
    // What RefreshLife last wrote, and where: the battle calls it every frame, the text changes on hits.
    double shownGold = 0.0;
    const engine::ui::Text* shownGoldLabel = nullptr;
    void RefreshLifeBar();
    void SaveLastTime();
    void OnPlaneClicked();
    void ShowFlyingModel();
    void InitStartAnimation();
    static Role* GetHighestLevelRoleNearFirst(const std::vector<engine::Ref<Role>>& list);
    void PlayCameraAnimationStartGame();
    void startPlayAnimation();
    void PlayStartSkeleton();
    void PlayHideAnimation();
    void PlayShowAnimation();
    void ShowChangeScene();
    // The first touch's screen position, when something touches the screen.
    std::optional<engine::Vector2> ScreenPos() const;

    // ---- developer panel ----
    void DealGM();
    void UpdateGMInfo();
    void onButtonClicked(int32_t level);

  protected:
    void Awake() override;
    void Start() override;
    void Update(float deltaTime) override;
    void OnDestroy() override;

  private:
    struct Hook {
        engine::Ref<engine::ui::Button> button;
        int id = 0;
    };
    // Adds `handler` to the button's clicks and remembers it so that it can be detached.
    void Attach(engine::ui::Button* button, std::function<void()> handler);
    void DetachAll();
    void SetTrigger(engine::GameObject* object, const std::string& trigger);
    void SetTrigger(engine::ui::Button* button, const std::string& trigger);
    static void SetShown(engine::GameObject* object, bool shown);
    static void SetShown(engine::ui::Button* button, bool shown);
    static void SetText(engine::ui::Text* label, const std::string& text);
    static void PlaySound(const std::string& path);
    static void Vibrate();
    // Board position (x, modelY, z) of one of the player's cells.
    static engine::Vector3 CellPosition(int32_t index);
    // A birth or upgrade effect at a cell, gone after 2 seconds.
    void SpawnEffect(const std::shared_ptr<engine::Prefab>& effect, int32_t index);
    void DragActor();
    void TapPlane(const engine::Vector2& screenPoint);
    // Guidance of stages 1 and 2, applied by RefreshAddButton.
    void GuideStageOne();
    void GuideStageTwo();
    void GuideMoveStep();
    void GuideStartStep();
    // Shows exactly one of the recruit buttons (or none).
    void ShowOnlyRecruitButton(engine::ui::Button* keep);
    void ChangeStage(int32_t stage);
    static void ReportGuide(const std::string& step);
    // A call `seconds` from now on the game clock that does nothing once the page is gone.
    void Later(float seconds, std::function<void()> call);

    std::vector<Hook> hooks;
    bool superOfferNew = false;
};

// Pushes the main page (the loading page calls it once the package and the tables are loaded).
void OpenMainPage();
