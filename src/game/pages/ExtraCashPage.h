// ExtraCashPage: the supply box brought by the plane: the price of the dearer of the next two fighters,
// paid once after a rewarded video. Not the plane itself (the board flies and removes it).
#pragma once

#include <string>

#include "engine/anim/SkeletonGraphic.h"
#include "engine/core/GameObject.h"
#include "engine/ui/Button.h"
#include "engine/ui/Text.h"
#include "game/framework/UIPage.h"

class ExtraCashPage : public UIPage {
    MUSTER_COMPONENT(ExtraCashPage)
  public:
    static constexpr const char* kAdSource = "金币补给";
    static constexpr float kCloseDelay = 1.5f;

    static std::string GetPrefabPath() { return "Prefab/ExtraCashPage"; }
    static UIPageFields BindableFields();
    std::string GetPageName() const override { return "ExtraCashPage"; }

    void OnCollectBtnClicked();
    // Opens the box and pays: the rewarded video's completion (or run at once without videos).
    void OnAdover();
    void OnCloseClicked();

    engine::ui::Button* closeBtn = nullptr;
    engine::ui::Button* collectBtn = nullptr;
    engine::GameObject* closeBox = nullptr;
    engine::GameObject* openBox = nullptr;
    engine::ui::Text* reward = nullptr;
    double rewardNum = 0;
    engine::SkeletonGraphic* getGold = nullptr;
    bool clicked = false;

  protected:
    void Start() override;
    void OnDestroy() override;

  private:
    int collectListener = -1;
    int closeListener = -1;
};
