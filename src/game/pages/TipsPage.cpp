/*
 * Runs a message box whose layout and content arrive by separate routes: OnReceiveData takes the
 * layout kind from the pushed data, and InitTips sets the texts and the two callbacks. A press
 * plays the click, pops the page and then runs its callback. Each callback is taken out of its
 * field before it runs, so it fires at most once for each InitTips call.
 */
#include "game/pages/TipsPage.h"

#include <cstdint>
#include <utility>

#include "engine/core/Log.h"
#include "engine/ui/RectTransform.h"
#include "game/data/TipsType.h"
#include "game/framework/AlwaysAdHere.h"
#include "game/framework/UIManager.h"

namespace {

void PlaySound(const char* path) {
    if (AlwaysAdHere* service = AlwaysAdHere::GetInstance()) service->PlayEffect(path);
}

// The layout kind as pushed: a TipsType or its number.
bool ReadTipsType(const std::any& value, int32_t& kind) {
    // The pointer form of any_cast gives null on a mismatch instead of throwing. It needs the
    // exact type, so the enum and int32_t are tried one after the other; a number held as another
    // integer type is refused.
    if (const auto* type = std::any_cast<TipsType>(&value)) {
        kind = static_cast<int32_t>(*type);
        return true;
    }
    if (const auto* number = std::any_cast<int32_t>(&value)) {
        kind = *number;
        return true;
    }
    return false;
}

}  // namespace

UIPageFields TipsPage::BindableFields() {
    return {PageField("okBtn", &TipsPage::okBtn),           PageField("cancelBtn", &TipsPage::cancelBtn),
            PageField("titleText", &TipsPage::titleText),   PageField("okText", &TipsPage::okText),
            PageField("cancelText", &TipsPage::cancelText), PageField("contentText", &TipsPage::contentText)};
}

void TipsPage::OnReceiveData(const PageData& data) {
    int32_t kind = -1;
    // The empty test must come first, since data[0] is read right after it. On failure the layout
    // stays as it was.
    if (data.empty() || !ReadTipsType(data[0], kind)) {
        engine::Log::Error("vok TipsPage: pushed without a TipsType");
        return;
    }
    if (kind == static_cast<int32_t>(TipsType::OK_Cancel)) {
        if (cancelBtn) cancelBtn->gameObject()->SetActive(true);
    } else if (kind == static_cast<int32_t>(TipsType::OK)) {
        if (cancelBtn) cancelBtn->gameObject()->SetActive(false);
        if (okBtn)
            if (auto* rect = okBtn->GetComponent<engine::ui::RectTransform>()) {
                // With Cancel hidden, OK moves to x 0 and keeps its y. A kind that matches neither
                // branch changes nothing.
                engine::Vector2 pos = rect->anchoredPosition();
                pos.x = 0.0f;
                rect->SetAnchoredPosition(pos);
            }
    }
}

void TipsPage::Start() {
    if (okBtn) okListener = okBtn->onClick.AddListener([this] { onOkBtnClicked(); });
    if (cancelBtn) cancelListener = cancelBtn->onClick.AddListener([this] { onCancelBtnClicked(); });
}

void TipsPage::OnDestroy() {
    if (okBtn) okBtn->onClick.RemoveListener(okListener);
    if (cancelBtn) cancelBtn->onClick.RemoveListener(cancelListener);
}

// Either callback may be empty; that button then only pops the page. A second call replaces the
// texts and both callbacks.
void TipsPage::InitTips(const std::string& title, const std::string& contentStr, const std::string& okStr,
                        std::function<void()> okCall, const std::string& cancelStr,
                        std::function<void()> cancelCall) {
    if (titleText) titleText->SetText(title);
    if (contentText) contentText->SetText(contentStr);
    if (okText) okText->SetText(okStr);
    if (cancelText) cancelText->SetText(cancelStr);
    okCallBack = std::move(okCall);
    cancelCallBack = std::move(cancelCall);
}

void TipsPage::onOkBtnClicked() {
    PlaySound("Audio/click.wav");
    UIManager::GetInstance().PopPage(std::nullopt, AnimationType::Scale);
    // Moved out first: the callback may push another tips page or press again.
    if (okCallBack) std::exchange(okCallBack, nullptr)();
}

void TipsPage::onCancelBtnClicked() {
    PlaySound("Audio/click.wav");
    UIManager::GetInstance().PopPage();
    // The field is emptied before the call, so a press made while the callback runs finds nothing
    // to run.
    if (cancelCallBack) std::exchange(cancelCallBack, nullptr)();
}
