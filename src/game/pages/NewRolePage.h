// NewRolePage: announces a fighter level reached for the first time in its line: its name, picture, life
// and attack, and how much both grew over the level below. Pushed with one value, the fighter's id.
// Not the handbook (HandBookPage).
#pragma once

#include <cstdint>
#include <string>

#include "engine/core/GameObject.h"
#include "engine/core/Ref.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "game/framework/UIPage.h"

class NewRolePage : public UIPage {
    MUSTER_COMPONENT(NewRolePage)
  public:
    static std::string GetPrefabPath() { return "Prefab/NewRolePage"; }
    static UIPageFields BindableFields();
    std::string GetPageName() const override { return "NewRolePage"; }
    // data[0]: the new fighter's id (int).
    void OnReceiveData(const PageData& data) override;
    void OnContinueBtnClicked();

    engine::Ref<engine::ui::Text> lifeAddLabel;
    engine::Ref<engine::ui::Text> lifeLabel;
    engine::Ref<engine::ui::Text> attackAddLabel;
    engine::Ref<engine::ui::Text> attackLabel;
    engine::Ref<engine::ui::Text> name;
    engine::Ref<engine::ui::Image> icon;
    engine::Ref<engine::ui::Button> continueBtn;
    engine::Ref<engine::GameObject> lifeAdd;
    engine::Ref<engine::GameObject> attackAdd;
    int32_t newRoleId = 0;

  protected:
    void Start() override;
    void OnDestroy() override;

  private:
    int continueListener = -1;
};
