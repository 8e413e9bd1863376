#include "game/framework/BackKey.h"

#include <vector>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/ResetRegistry.h"
#include "engine/ui/Button.h"
#include "game/data/TipsType.h"
#include "game/framework/UIManager.h"
#include "game/pages/TipsPage.h"

namespace {

MUSTER_REGISTER_RESET("BackKey", Game, &BackKey::ResetForTests);

// The pages the player cannot leave by going back: the loading page and the board under everything.
bool IsBasePage(const std::string& name) {
    return name == "StartScene" || name == "ShowInfoPage";
}

engine::ui::Button* CloseButtonOf(UIPage& page) {
    engine::GameObject* root = page.gameObject();
    if (root == nullptr) return nullptr;
    for (const std::string& name : BackKey::CloseButtonNames()) {
        // Template parts keep the '@' that binds them to a page field.
        for (const std::string& objectName : {name + "@", name}) {
            engine::GameObject* part = root->FindDescendant(objectName);
            if (part == nullptr || !part->activeInHierarchy()) continue;
            auto* button = part->GetComponent<engine::ui::Button>();
            if (button != nullptr && button->IsInteractable()) return button;
        }
    }
    return nullptr;
}

void AskBeforeQuitting() {
    TipsPage* tips = UIManager::GetInstance().PushPage<TipsPage>({TipsType::OK_Cancel});
    if (tips == nullptr) return;
    tips->InitTips(
        "Quit", "Quit the game?", "QUIT",
        [] {
            engine::Log::Info("vok back: quitting");
            if (BackKey::quitRequest) BackKey::quitRequest();
        },
        "CANCEL", [] {});
}

}  // namespace

const std::vector<std::string>& BackKey::CloseButtonNames() {
    // Tips: cancel; most pages: their close button; the result page: "NO, THANKS"; the new-fighter
    // page: continue.
    static const std::vector<std::string> names = {"cancelBtn", "closeBtn", "closeBox", "thankBtn",
                                                   "continueBtn"};
    return names;
}

void BackKey::Press() {
    UIManager& ui = UIManager::GetInstance();
    UIPage* top = ui.GetPageByNameOrTop();
    if (top == nullptr || IsBasePage(top->GetPageName())) {
        AskBeforeQuitting();
        return;
    }
    if (engine::ui::Button* close = CloseButtonOf(*top)) {
        close->onClick.Invoke();
        return;
    }
    // A page without a way out (a video playing, the wheel spinning) keeps the key to itself.
    engine::Log::Info("vok back: " + top->GetPageName() + " cannot be closed now");
}
