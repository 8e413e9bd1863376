/*
 * Builds the two handbook lists from the role table when the page starts and then only switches
 * between them. Start registers the listeners, lets Init clone one cell per listed fighter into
 * the short or the long list, and calls RefreshUI to show the current one. From then on the toggle
 * handlers drive the page through isShort, the one record of which list is visible. The cells fill
 * themselves, so the page gives each of them nothing but its row.
 */
#include "game/pages/HandBookPage.h"

#include <algorithm>
#include <vector>

#include "engine/core/Log.h"
#include "engine/core/Object.h"
#include "game/data/ConstType.h"
#include "game/data/DataManager.h"
#include "game/framework/AlwaysAdHere.h"
#include "game/framework/UIManager.h"
#include "game/pages/HandBookCell.h"
#include "game/services/AnalyticsController.h"

namespace {

void PlayClick() {
    if (AlwaysAdHere* service = AlwaysAdHere::GetInstance())
        service->PlayEffect(ConstType::BUTTON_SOUND_EFFECT);
}

void Show(const engine::Ref<engine::GameObject>& object, bool active) {
    if (engine::GameObject* target = object.Get()) target->SetActive(active);
}

void ShowList(const engine::Ref<engine::ui::ScrollRect>& list, bool active) {
    if (engine::ui::ScrollRect* target = list.Get()) target->gameObject()->SetActive(active);
}

}  // namespace

UIPageFields HandBookPage::BindableFields() {
    return {
        PageField("closeBtn", &HandBookPage::closeBtn),
        PageField("shortToggle", &HandBookPage::shortToggle),
        PageField("longToggle", &HandBookPage::longToggle),
        PageField("shortSV", &HandBookPage::shortSV),
        PageField("longSV", &HandBookPage::longSV),
        PageField("item", &HandBookPage::item),
        PageField("shortUnselected", &HandBookPage::shortUnselected),
        PageField("shortSelected", &HandBookPage::shortSelected),
        PageField("longUnselected", &HandBookPage::longUnselected),
        PageField("longSelected", &HandBookPage::longSelected),
    };
}

void HandBookPage::Start() {
    engine::Ref<HandBookPage> self(this);
    // The listeners hold a Ref, not a bare pointer, so a call that comes after the page is gone
    // finds null and does nothing.
    if (closeBtn)
        closeListener = closeBtn->onClick.AddListener([self] {
            if (self) self->OnCloseClicked();
        });
    if (shortToggle)
        shortListener = shortToggle->onValueChanged.AddListener([self](bool v) {
            if (self) self->ShortChanged(v);
        });
    if (longToggle)
        longListener = longToggle->onValueChanged.AddListener([self](bool v) {
            if (self) self->LongChanged(v);
        });
    isShort = true;
    Init();
    RefreshUI();
    AnalyticsController::EventArgs("ui_open", "ui_name", "list");
}

void HandBookPage::OnDestroy() {
    // An id of -1 means the listener was never registered, as when the template lacks the control.
    if (closeBtn && closeListener >= 0) closeBtn->onClick.RemoveListener(closeListener);
    if (shortToggle && shortListener >= 0) shortToggle->onValueChanged.RemoveListener(shortListener);
    if (longToggle && longListener >= 0) longToggle->onValueChanged.RemoveListener(longListener);
    closeListener = shortListener = longListener = -1;
}

void HandBookPage::Init() {
    std::vector<const RoleData*> shortList;
    std::vector<const RoleData*> longList;
    for (const auto& [id, row] : DataManager::GetInstance().GetRoleData()) {
        (void)id;
        // Rows without the card flag stay out of the handbook, and so does a type other than 1 or
        // 2. The lists keep pointers into the role table, not copies.
        if (!row.card) continue;
        if (row.type == 1)
            shortList.push_back(&row);
        else if (row.type == 2)
            longList.push_back(&row);
    }
    const auto byLevel = [](const RoleData* a, const RoleData* b) { return a->level < b->level; };
    // The sort is stable, so fighters of equal level keep the order in which the role table yields
    // them.
    std::stable_sort(shortList.begin(), shortList.end(), byLevel);
    std::stable_sort(longList.begin(), longList.end(), byLevel);

    engine::GameObject* cellTemplate = item.Get();
    if (cellTemplate == nullptr) {
        engine::Log::Error("vok HandBookPage: the template has no cell part \"item@\"");
        return;
    }
    const auto fill = [cellTemplate](const engine::Ref<engine::ui::ScrollRect>& list,
                                     const std::vector<const RoleData*>& rows) {
        engine::ui::RectTransform* content = list ? list->content.Get() : nullptr;
        if (content == nullptr) {
            engine::Log::Error("vok HandBookPage: a list of the template has no content to fill");
            return;
        }
        for (const RoleData* row : rows) {
            engine::GameObject* cell = engine::Object::Instantiate(*cellTemplate, content->gameObject());
            cell->SetName("cell" + std::to_string(row->ID));
            // The row must be set before the cell is activated: the clone is inactive like its
            // template, and HandBookCell::Start gives up when rd is still null.
            cell->AddComponent<HandBookCell>()->InitData(row);
            cell->SetActive(true);
        }
    };
    fill(shortSV, shortList);
    fill(longSV, longList);
}

void HandBookPage::RefreshUI() {
    // Both lists follow from the one flag, so exactly one is asked to be visible and the other
    // hidden.
    ShowList(shortSV, isShort);
    ShowList(longSV, !isShort);
}

void HandBookPage::ShortChanged(bool v) {
    PlayClick();
    // Only a toggle that turns on may change the list. Going from short to long, LongChanged(true)
    // clears isShort and swaps the lists, while ShortChanged(false) merely changes its own marks,
    // so the two calls may come in either order.
    if (v && !isShort) {
        isShort = true;
        RefreshUI();
    }
    Show(shortSelected, v);
    Show(shortUnselected, !v);
}

void HandBookPage::LongChanged(bool v) {
    PlayClick();
    if (v && isShort) {
        isShort = false;
        RefreshUI();
    }
    Show(longSelected, v);
    Show(longUnselected, !v);
}

void HandBookPage::OnCloseClicked() {
    PlayClick();
    UIManager::GetInstance().PopPage(std::nullopt, AnimationType::None);
}
