/*
 * Turns pointer events into a press state, a tint and at most one click per press. A down event
 * records the pointer's id, enter and exit of that same pointer move pointerInside, and an up
 * event stores whether the release was over the object. The click must come after the up, because
 * it consumes that stored result.
 */
#include "engine/ui/Button.h"

#include "engine/core/GameObject.h"
#include "engine/ui/UiSystem.h"

namespace engine::ui {
namespace {

bool IsOver(const GameObject& self, const GameObject* under) {
    return under != nullptr && under->IsChildOf(self);
}

}  // namespace

// The press state is not copied, so a copy made while the original is held starts unpressed.
Selectable::Selectable(const Selectable& other)
    : Component(other),
      targetGraphic(other.targetGraphic),
      normalColor(other.normalColor),
      pressedColor(other.pressedColor),
      disabledColor(other.disabledColor),
      isInteractable(other.isInteractable) {}

void Selectable::SetInteractable(bool value) {
    isInteractable = value;
    // Forgetting the pointer makes OnPointerUp ignore the release, so a press interrupted here
    // gives no click even if interaction is turned back on before the release.
    if (!value) pressedPointer = -1;
    UpdateTint();
}

bool Selectable::IsInteractable() const {
    return isInteractable && enabled() && gameObject() != nullptr && GroupsAllowInteraction(*gameObject());
}

Graphic* Selectable::Target() const {
    if (Graphic* g = targetGraphic.Get()) return g;
    return gameObject() != nullptr ? gameObject()->GetComponent<Graphic>() : nullptr;
}

void Selectable::UpdateTint() {
    Graphic* g = Target();
    if (g == nullptr) return;
    if (!IsInteractable()) {
        g->SetTint(disabledColor);
    } else {
        g->SetTint(isPressed() ? pressedColor : normalColor);
    }
}

void Selectable::OnDisable() {
    pressedPointer = -1;
    pointerInside = false;
    // Sets normalColor directly, since UpdateTint gives a component that is not enabled the
    // disabled colour.
    if (Graphic* g = Target()) g->SetTint(normalColor);
}

void Selectable::OnPointerDown(const PointerEventData& data) {
    if (!IsInteractable()) return;
    pressedPointer = data.pointerId;
    pointerInside = true;
    // Drops a release whose click never arrived, so it cannot count for this press.
    releasedPending = false;
    UpdateTint();
}

void Selectable::OnPointerUp(const PointerEventData& data) {
    if (data.pointerId != pressedPointer) return;
    releasedInside = IsOver(*gameObject(), data.entered);
    releasedPending = true;
    pressedPointer = -1;
    UpdateTint();
}

void Selectable::OnPointerEnter(const PointerEventData& data) {
    if (data.pointerId == pressedPointer) pointerInside = true;
    UpdateTint();
}

void Selectable::OnPointerExit(const PointerEventData& data) {
    if (data.pointerId == pressedPointer) pointerInside = false;
    UpdateTint();
}

bool Selectable::ClickCompletesPress(const PointerEventData& data) const {
    // The event system sends the click right after the up of the same press.
    bool pending = releasedPending;
    // Cleared whatever the result, so one release can complete only one click.
    releasedPending = false;
    return pending && releasedInside && IsOver(*gameObject(), data.entered) && IsInteractable();
}

void Button::OnPointerClick(const PointerEventData& data) {
    if (ClickCompletesPress(data)) onClick.Invoke();
}

}  // namespace engine::ui
