/*
 * Default page hooks that do nothing, so a page overrides only those it needs.
 */
#include "game/framework/UIPage.h"

void UIPage::OnReceiveData(const PageData& data) {
    (void)data;
}

void UIPage::Refresh(const PageData& obj) {
    (void)obj;
}

void UIPage::OnUIMessage(UIMessageType type, const std::string& name) {
    (void)type;
    (void)name;
}
