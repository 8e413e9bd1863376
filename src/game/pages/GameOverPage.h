// GameOverPage: the result page of a battle: pays the reward at once, offers the multiplier wheel
// behind a rewarded video and leads back to the board. Not the battle's settlement: the record's stage
// and counters are already updated when this page opens.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "engine/anim/SkeletonGraphic.h"
#include "engine/anim/Tween.h"
#include "engine/core/GameObject.h"
#include "engine/core/Ref.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "game/framework/UIPage.h"

class GameOverPage : public UIPage {
    MUSTER_COMPONENT(GameOverPage)

  public:
    static std::string GetPrefabPath() { return "Prefab/GameOverPage"; }
    std::string GetPageName() const override { return "GameOverPage"; }
    static UIPageFields BindableFields();

    // Multipliers by wheel sector: the blue face, and the orange face of every second loss.
    static constexpr std::array<int32_t, 8> kFiveTable = {5, 4, 2, 3, 2, 4, 2, 3};
    static constexpr std::array<int32_t, 8> kTenTable = {10, 4, 2, 3, 2, 4, 2, 3};
    static constexpr const char* kSpinPlacement = "结算翻倍";
    static constexpr const char* kInsertPlacement = "GameOverInsert";
    static constexpr float kThanksDelay = 2.0f;
    static constexpr float kCloseDelay = 0.7f;

    engine::Ref<engine::ui::Button> thankBtn;
    engine::Ref<engine::ui::Button> spinBtn;
    bool isWin = false;
    float deamgePercent = 0.0f;
    engine::Ref<engine::ui::Text> failedReward;
    engine::Ref<engine::ui::Image> failProgress;
    engine::Ref<engine::ui::Text> percentText;
    engine::Ref<engine::GameObject> failNode;
    engine::Ref<engine::GameObject> victoryNode;
    engine::Ref<engine::ui::Text> victoryReward;
    engine::Ref<engine::GameObject> pastNode;
    engine::Ref<engine::ui::Text> scaleText;
    engine::Ref<engine::GameObject> victoryIcon;
    engine::Ref<engine::GameObject> failedIcon;
    engine::Ref<engine::SkeletonGraphic> getGoldVictory;
    engine::Ref<engine::SkeletonGraphic> getGoldFailed;
    engine::Ref<engine::GameObject> moveAnimation;
    engine::Ref<engine::GameObject> blue;
    engine::Ref<engine::GameObject> orange;
    engine::Ref<engine::GameObject> pointer;
    engine::TweenHandle tween;
    engine::Ref<engine::GameObject> buttonPressed;
    engine::Ref<engine::GameObject> buttonNormal;
    bool isFive = true;
    double rewardGold = 0.0;
    engine::Ref<engine::ui::Text> adGold;
    engine::Ref<engine::GameObject> audio;
    double rewardAdGold = 0.0;
    int32_t scale = 0;
    int32_t currentStage = 0;
    bool isClicked = false;

    // data[0]: won (bool), data[1]: share of enemy life destroyed (float).
    void OnReceiveData(const PageData& data) override;

    // The multiplier under the pointer.
    int32_t GetScale() const;
    // The wheel sector of a pointer angle in degrees (any value; taken modulo 360).
    static int32_t SectorOf(float zDegrees);
    // The multiplier of sector `sector` in the table `five` chooses.
    static int32_t ScaleOf(int32_t sector, bool five);

    void SpinBtnClicked();
    void SeeAdOver();
    void ThankBtnClicked();
    void RealClose();
    // Both interstitial intervals of both install kinds.
    static void SetGap(int32_t value);

  protected:
    void Start() override;
    void Update(float deltaTime) override;
    void OnDestroy() override;

  private:
    void ApplyAbGroup();
    int thankListener = 0;
    int spinListener = 0;
    bool closing = false;
};
