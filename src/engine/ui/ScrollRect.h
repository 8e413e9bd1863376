// ScrollRect: a vertical scroll view: dragging or the mouse wheel moves its content inside the
// viewport, held within bounds (Clamped) or let past them a little and eased back (Elastic).
// verticalNormalizedPosition is 1 at the top and 0 at the bottom; a Scrollbar shows and sets it.
// The viewport should carry a RectMask so content outside it is neither drawn nor hit.
#pragma once

#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/input/PointerEvents.h"
#include "engine/ui/Button.h"
#include "engine/ui/RectTransform.h"

namespace engine::ui {

class Scrollbar;

enum class MovementType { Clamped, Elastic };

class ScrollRect : public Component,
                   public IBeginDragHandler,
                   public IDragHandler,
                   public IEndDragHandler,
                   public IScrollHandler {
    MUSTER_COMPONENT(ScrollRect)

  public:
    ScrollRect() = default;
    ScrollRect(const ScrollRect& other);

    Ref<RectTransform> content;
    // Default: this object's own RectTransform.
    Ref<RectTransform> viewport;
    Ref<Scrollbar> verticalScrollbar;
    MovementType movementType = MovementType::Clamped;
    float elasticity = 0.1f;          // seconds to ease back after an overshoot
    float scrollSensitivity = 40.0f;  // canvas units per wheel step
    UiEvent<Vector2> onValueChanged;

    float verticalNormalizedPosition() const;
    void SetVerticalNormalizedPosition(float value);

    void OnBeginDrag(const PointerEventData& data) override;
    void OnDrag(const PointerEventData& data) override;
    void OnEndDrag(const PointerEventData& data) override;
    void OnScroll(const PointerEventData& data, float wheelDelta) override;
    void RemapRefs(const CloneMap& map) override;

  protected:
    void OnEnable() override;
    void OnDisable() override;
    void LateUpdate(float deltaTime) override;

  private:
    RectTransform* View() const;
    // Content bottom and top in viewport space.
    bool ContentRange(float& contentMin, float& contentMax, float& viewMin, float& viewMax) const;
    // How far the content is past its bounds (positive: content too low).
    float Overshoot() const;
    void MoveContent(float dy);
    void Changed();
    float PointerY(Vector2 screen) const;

    bool dragging = false;
    float dragStartPointer = 0.0f;
    float dragStartContent = 0.0f;
    bool syncing = false;
    Ref<Scrollbar> listenedBar;
    int barListener = 0;
};

// A vertical scroll bar: value 0 at the bottom, 1 at the top; size is the handle's share of the track.
class Scrollbar : public Component, public IDragHandler, public IPointerDownHandler {
    MUSTER_COMPONENT(Scrollbar)

  public:
    Scrollbar() = default;
    Scrollbar(const Scrollbar& other)
        : Component(other), handleRect(other.handleRect), valueNow(other.valueNow), sizeNow(other.sizeNow) {}

    Ref<RectTransform> handleRect;
    UiEvent<float> onValueChanged;

    float value() const { return valueNow; }
    void SetValue(float v);
    void SetValueWithoutNotify(float v);
    float size() const { return sizeNow; }
    void SetSize(float s);

    void OnPointerDown(const PointerEventData& data) override;
    void OnDrag(const PointerEventData& data) override;
    void RemapRefs(const CloneMap& map) override { handleRect = map.Remap(handleRect); }

  private:
    void PlaceHandle();
    void SetFromPointer(Vector2 screen);
    float valueNow = 1.0f;
    float sizeNow = 0.2f;
};

}  // namespace engine::ui
