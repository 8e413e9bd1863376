/*
 * Keeps a label's text in step with the current language. Becoming active and the language event
 * both lead to Refresh, which looks the key up again. The listener is held from Start to
 * OnDestroy, so deactivating the label doesn't remove it.
 */
#include "game/framework/LanguageLocalization.h"

#include <string>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/ui/Text.h"
#include "game/data/DataManager.h"
#include "game/framework/EventManager.h"
#include "game/framework/UserEventType.h"

namespace {
// Adding and removing the listener must use the same event name, so both take it from this one
// string, built on first use.
const std::string& LanguageChangedName() {
    static const std::string name(EnumMemberName(UserEventType::LanguageChanged));
    return name;
}
}  // namespace

void LanguageLocalization::Start() {
    // Priority 0: after the state hub (-1) has switched the language.
    EventManager::GetInstance().AddListener(LanguageChangedName(), this,
                                            &LanguageLocalization::OnLanguageChanged, 0);
    listening = true;
}

void LanguageLocalization::OnEnable() {
    Refresh();
}

void LanguageLocalization::OnDestroy() {
    // OnDestroy can come without Start having run; there is then no listener to remove.
    if (!listening) return;
    EventManager::GetInstance().RemoveListener(LanguageChangedName(), this,
                                               &LanguageLocalization::OnLanguageChanged);
    listening = false;
}

void LanguageLocalization::Refresh() {
    engine::ui::Text* label = GetComponent<engine::ui::Text>();
    if (label == nullptr) {
        engine::Log::Error("LanguageLocalization on " + gameObject()->Path() + " has no Text to show key " +
                           std::to_string(key));
        return;
    }
    label->SetText(DataManager::GetInstance().GetLanguageByID(key));
}

void LanguageLocalization::OnLanguageChanged() {
    Refresh();
}
