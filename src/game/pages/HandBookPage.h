// HandBookPage: the handbook: every collectable fighter of the role table in two tabs, melee and ranged,
// ordered by level, unlocked up to the highest level reached in that line. Rebuilt each time it opens.
// Not the page that announces a new level (NewRolePage).
#pragma once

#include <string>

#include "engine/core/GameObject.h"
#include "engine/core/Ref.h"
#include "engine/ui/Button.h"
#include "engine/ui/ScrollRect.h"
#include "engine/ui/Toggle.h"
#include "game/framework/UIPage.h"

class HandBookPage : public UIPage {
    MUSTER_COMPONENT(HandBookPage)
  public:
    static std::string GetPrefabPath() { return "Prefab/HandBookPage"; }
    static UIPageFields BindableFields();
    std::string GetPageName() const override { return "HandBookPage"; }
    void OnReceiveData(const PageData& data) override { (void)data; }

    // Clones one cell per listed fighter into each tab's list.
    void Init();
    // Shows the list of the current tab.
    void RefreshUI();
    void ShortChanged(bool v);
    void LongChanged(bool v);
    void OnCloseClicked();

    engine::Ref<engine::ui::Button> closeBtn;
    engine::Ref<engine::ui::Toggle> shortToggle;
    engine::Ref<engine::ui::Toggle> longToggle;
    engine::Ref<engine::ui::ScrollRect> shortSV;
    engine::Ref<engine::ui::ScrollRect> longSV;
    engine::Ref<engine::GameObject> item;  // the cell template, inactive inside the page
    bool isShort = true;
    engine::Ref<engine::GameObject> shortUnselected;
    engine::Ref<engine::GameObject> shortSelected;
    engine::Ref<engine::GameObject> longUnselected;
    engine::Ref<engine::GameObject> longSelected;

  protected:
    void Start() override;
    void OnDestroy() override;

  private:
    int closeListener = -1;
    int shortListener = -1;
    int longListener = -1;
};
