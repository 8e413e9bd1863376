// Button: a pressable UI element. onClick runs when a press that began on the button is released
// over it, while the button is interactable (and no CanvasGroup above turns interaction off).
// While held, its target graphic takes the pressed tint. Receives pointer events from the event
// system. Not a toggle: see Toggle.
#pragma once

#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/core/Signal.h"
#include "engine/input/PointerEvents.h"
#include "engine/math/Math.h"
#include "engine/ui/Graphic.h"

namespace engine::ui {

// Listeners of a UI event: Add returns an id for Remove; RemoveAllListeners clears them.
template <class... Args>
class UiEvent {
  public:
    int AddListener(typename Signal<Args...>::Handler handler) { return signal.Add(std::move(handler)); }
    void RemoveListener(int id) { signal.Remove(id); }
    void RemoveAllListeners() { signal.Clear(); }
    void Invoke(Args... args) { signal.Invoke(args...); }
    std::size_t listenerCount() const { return signal.Count(); }

  private:
    Signal<Args...> signal;
};

// What Button and Toggle share: interactable, the target graphic and its tints, the press state.
class Selectable : public Component,
                   public IPointerDownHandler,
                   public IPointerUpHandler,
                   public IPointerEnterHandler,
                   public IPointerExitHandler {
  public:
    bool interactable() const { return isInteractable; }
    void SetInteractable(bool value);
    // Interactable, enabled, and allowed by every CanvasGroup above.
    bool IsInteractable() const;

    // The graphic tinted by the press; default: the Graphic on the same object.
    Ref<Graphic> targetGraphic;
    Vector4 normalColor{1.0f};
    Vector4 pressedColor{0.78f, 0.78f, 0.78f, 1.0f};
    Vector4 disabledColor{0.78f, 0.78f, 0.78f, 0.5f};

    bool isPressed() const { return pressedPointer >= 0 && pointerInside; }

    void OnPointerDown(const PointerEventData& data) override;
    void OnPointerUp(const PointerEventData& data) override;
    void OnPointerEnter(const PointerEventData& data) override;
    void OnPointerExit(const PointerEventData& data) override;

    void RemapRefs(const CloneMap& map) override { targetGraphic = map.Remap(targetGraphic); }

  protected:
    Selectable() = default;
    Selectable(const Selectable& other);
    void OnEnable() override { UpdateTint(); }
    void OnDisable() override;
    void UpdateTint();
    // True when the click of `data` completes a press that began here and ends over this object.
    bool ClickCompletesPress(const PointerEventData& data) const;
    Graphic* Target() const;

  private:
    bool isInteractable = true;
    int pressedPointer = -1;
    bool pointerInside = false;
    bool releasedInside = false;
    mutable bool releasedPending = false;
};

class Button : public Selectable, public IPointerClickHandler {
    MUSTER_COMPONENT(Button)

  public:
    UiEvent<> onClick;

    Button() = default;
    // Listeners are not copied: they belong to the code that added them.
    Button(const Button& other) : Selectable(other) {}

    void OnPointerClick(const PointerEventData& data) override;
};

}  // namespace engine::ui
