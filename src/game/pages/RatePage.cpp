/*
 * Runs a five-star prompt: a star press lights the stars up to it, reports the choice, pops the
 * page and, above three, opens the store address. Start wires the buttons and fills the toggles
 * array that SetStar reads, so SetStar lights nothing before Start. Both ways out send the same
 * "activity_complete" event, where "0" means closed without a rating.
 */
#include "game/pages/RatePage.h"

#include <string>

#include "engine/app/Platform.h"
#include "game/framework/AlwaysAdHere.h"
#include "game/framework/UIManager.h"
#include "game/services/AnalyticsController.h"

namespace {

void PlaySound(const char* path) {
    if (AlwaysAdHere* service = AlwaysAdHere::GetInstance()) service->PlayEffect(path);
}

}  // namespace

UIPageFields RatePage::BindableFields() {
    return {PageField("toggle1", &RatePage::toggle1),
            PageField("toggle2", &RatePage::toggle2),
            PageField("toggle3", &RatePage::toggle3),
            PageField("toggle4", &RatePage::toggle4),
            PageField("toggle5", &RatePage::toggle5),
            PageField("closeBtn", &RatePage::closeBtn),
            PageField("b1", &RatePage::b1),
            PageField("b2", &RatePage::b2),
            PageField("b3", &RatePage::b3),
            PageField("b4", &RatePage::b4),
            PageField("b5", &RatePage::b5)};
}

std::string RatePage::StoreUrl() {
    return std::string(kStorePrefix) + std::string(engine::Platform::PackageId());
}

void RatePage::Start() {
    const auto buttons = StarButtons();
    // The index is captured by value and passed on as 1 to 5, so the first button reports 1.
    for (int32_t i = 0; i < 5; ++i)
        if (buttons[i]) buttons[i]->onClick.AddListener([this, i] { OnButtonClicked(i + 1); });
    if (closeBtn) closeListener = closeBtn->onClick.AddListener([this] { onCloseBtnClicked(); });
    // Must come before SetStar, which goes through this array and skips null entries.
    toggles = {toggle1, toggle2, toggle3, toggle4, toggle5};
    SetStar(rate);
    AnalyticsController::Event("activity_start", AnalyticsParams{{"activity_name", std::string("praise")}});
}

void RatePage::OnDestroy() {
    // The ids of the star listeners were not kept, so the star buttons are cleared whole.
    for (engine::ui::Button* button : StarButtons())
        if (button) button->onClick.RemoveAllListeners();
    if (closeBtn) closeBtn->onClick.RemoveListener(closeListener);
}

void RatePage::SetStar(int32_t count) {
    // With a count of 3, indexes 4 and 3 go off and 2, 1 and 0 go on; a count of 0 clears the row.
    for (int32_t i = 4; i >= 0; --i)
        if (toggles[i]) toggles[i]->SetIsOn(i < count);
}

void RatePage::OnButtonClicked(int32_t chosen) {
    PlaySound("Audio/click.wav");
    rate = chosen;
    SetStar(rate);
    AnalyticsController::Event("activity_complete",
                               AnalyticsParams{{"activity_name", std::string("praise")},
                                               {"activity_param1", std::to_string(chosen)}});
    UIManager::GetInstance().PopPage();
    // Uses the parameter and a static method, so nothing after the pop reads the page's fields.
    if (chosen > 3) engine::Platform::OpenURL(StoreUrl());
}

void RatePage::onCloseBtnClicked() {
    PlaySound("Audio/click.wav");
    UIManager::GetInstance().PopPage();
    AnalyticsController::Event("activity_complete", AnalyticsParams{{"activity_name", std::string("praise")},
                                                                    {"activity_param1", std::string("0")}});
}
