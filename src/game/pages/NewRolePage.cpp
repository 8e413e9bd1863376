/*
 * Shows one fighter row, chosen by the id the page was pushed with. OnReceiveData stores the id
 * and Start reads it, so the data has to arrive before the page starts. Start fills the name,
 * picture, life and attack, then compares the row with the one its lowerId names to show the
 * growth. The continue button pops the page.
 */
#include "game/pages/NewRolePage.h"

#include <any>

#include "engine/assets/Assets.h"
#include "engine/core/Log.h"
#include "game/data/ConstType.h"
#include "game/data/DataManager.h"
#include "game/framework/AlwaysAdHere.h"
#include "game/framework/GameCommon.h"
#include "game/framework/ResourcesManager.h"
#include "game/framework/UIManager.h"
#include "game/pages/HandBookCell.h"

namespace {

void SetLabel(const engine::Ref<engine::ui::Text>& label, const std::string& text) {
    if (engine::ui::Text* target = label.Get()) target->SetText(text);
}

void Show(const engine::Ref<engine::GameObject>& object, bool active) {
    if (engine::GameObject* target = object.Get()) target->SetActive(active);
}

}  // namespace

UIPageFields NewRolePage::BindableFields() {
    return {
        PageField("lifeAddLabel", &NewRolePage::lifeAddLabel),
        PageField("lifeLabel", &NewRolePage::lifeLabel),
        PageField("attackAddLabel", &NewRolePage::attackAddLabel),
        PageField("attackLabel", &NewRolePage::attackLabel),
        PageField("name", &NewRolePage::name),
        PageField("icon", &NewRolePage::icon),
        PageField("continueBtn", &NewRolePage::continueBtn),
        PageField("lifeAdd", &NewRolePage::lifeAdd),
        PageField("attackAdd", &NewRolePage::attackAdd),
    };
}

void NewRolePage::OnReceiveData(const PageData& data) {
    if (data.empty()) {
        engine::Log::Error("vok NewRolePage: pushed without a fighter id");
        return;
    }
    // The pointer form of any_cast gives null on a type mismatch instead of throwing, and it
    // matches int exactly: an id pushed as a 64-bit integer would be refused. newRoleId then stays
    // as it was.
    if (const auto* id = std::any_cast<int>(&data[0]))
        newRoleId = *id;
    else
        engine::Log::Error("vok NewRolePage: the first value pushed is not a fighter id (int)");
}

void NewRolePage::Start() {
    engine::Ref<NewRolePage> self(this);
    // Registered before the row is looked up, so the continue button still closes the page when
    // the lookup fails and Start returns early.
    if (continueBtn)
        continueListener = continueBtn->onClick.AddListener([self] {
            if (self) self->OnContinueBtnClicked();
        });
    DataManager& dm = DataManager::GetInstance();
    const RoleData* row = dm.GetRoleByID(newRoleId);
    if (row == nullptr) {
        engine::Log::Error("vok NewRolePage: no fighter with id " + std::to_string(newRoleId));
        return;
    }
    SetLabel(name, dm.GetLanguageByID(row->roleName));
    // The picture is loaded synchronously here, unlike on the handbook cards. ShowPicture leaves
    // the image untouched when there is no picture.
    HandBookCell::ShowPicture(icon.Get(),
                              engine::ui::UiSprite::FromSprite(
                                  ResourcesManager::GetInstance().GetResources<engine::Sprite>(row->icon)));
    SetLabel(lifeLabel, GameCommon::getStr(row->lifeValueShow));
    SetLabel(attackLabel, GameCommon::getStr(row->attackValueShow));
    // Level 1 has no level below to compare with, so both growth parts are hidden and the lookup
    // of lowerId is skipped.
    if (row->level == 1) {
        Show(lifeAdd, false);
        Show(attackAdd, false);
        return;
    }
    Show(lifeAdd, true);
    Show(attackAdd, true);
    const RoleData* lower = dm.GetRoleByID(row->lowerId);
    if (lower == nullptr) {
        engine::Log::Error("vok NewRolePage: fighter " + std::to_string(row->ID) + " names no level below (" +
                           std::to_string(row->lowerId) + ")");
        return;
    }
    // The growth is this row's shown value minus the lower row's: a life of 30 over 12 is a
    // difference of 18.
    SetLabel(lifeAddLabel, "+" + GameCommon::getStr(row->lifeValueShow - lower->lifeValueShow));
    SetLabel(attackAddLabel, "+" + GameCommon::getStr(row->attackValueShow - lower->attackValueShow));
}

void NewRolePage::OnDestroy() {
    if (continueBtn && continueListener >= 0) continueBtn->onClick.RemoveListener(continueListener);
    continueListener = -1;
}

void NewRolePage::OnContinueBtnClicked() {
    if (AlwaysAdHere* service = AlwaysAdHere::GetInstance())
        service->PlayEffect(ConstType::BUTTON_SOUND_EFFECT);
    UIManager::GetInstance().PopPage(std::nullopt, AnimationType::None);
}
