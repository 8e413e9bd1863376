// Toast: the component of the toast template, a short text notice that fades in, stays for a while and
// destroys itself. Toasts are not pages: nothing tracks or pops them. Shown through UIManager::ShowToast.
#pragma once

#include <string>

#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/Text.h"

class Toast : public engine::Component {
    MUSTER_COMPONENT(Toast)

  public:
    // Seconds of the fade at each end (shortened for toasts shorter than two fades).
    static constexpr float kFadeSeconds = 0.2f;

    // The template's transparency handle (the fade drives its alpha) and its label. Set by the
    // template's "canvasGroup" / "text" paths; when unset, the object's own group and first label.
    engine::Ref<engine::ui::CanvasGroup> canvasGroup;
    engine::Ref<engine::ui::Text> text;

    // Shows `msg` and has the toast's object destroyed `time` seconds later.
    void Show(const std::string& msg, float time = 0.0f);

    void RemapRefs(const engine::CloneMap& map) override;

  protected:
    void Awake() override;
};
