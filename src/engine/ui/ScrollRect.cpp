/*
 * Scrolls by changing the content's anchored y, with positions measured in the viewport's local
 * space through ContentRange. Dragging, the wheel, the easing in LateUpdate and the scrollbar's
 * listener all move the content and then call Changed, which updates the bar and fires the event.
 * The syncing flag, shared by Changed and the listener, stops the two from calling each other in a
 * loop. Scrollbar maps value and size to its handle's anchors, and a pointer position back to a
 * value.
 */
#include "engine/ui/ScrollRect.h"

#include <algorithm>
#include <cmath>

#include "engine/core/GameObject.h"

namespace engine::ui {

// Listeners, drag state and the bar subscription are not copied; the copy subscribes for itself in
// OnEnable.
ScrollRect::ScrollRect(const ScrollRect& other)
    : Component(other),
      content(other.content),
      viewport(other.viewport),
      verticalScrollbar(other.verticalScrollbar),
      movementType(other.movementType),
      elasticity(other.elasticity),
      scrollSensitivity(other.scrollSensitivity) {}

void ScrollRect::RemapRefs(const CloneMap& map) {
    content = map.Remap(content);
    viewport = map.Remap(viewport);
    verticalScrollbar = map.Remap(verticalScrollbar);
}

RectTransform* ScrollRect::View() const {
    if (RectTransform* v = viewport.Get()) return v;
    return gameObject()->GetComponent<RectTransform>();
}

// On false the outputs must not be read, since callers pass them uninitialised. Going through
// world space lets the content sit at any depth or scale relative to the viewport.
bool ScrollRect::ContentRange(float& contentMin, float& contentMax, float& viewMin, float& viewMax) const {
    RectTransform* c = content.Get();
    RectTransform* v = View();
    if (c == nullptr || v == nullptr) return false;
    Rect view = v->rect();
    viewMin = view.yMin();
    viewMax = view.yMax();
    auto corners = c->GetWorldCorners();
    contentMin = v->WorldToLocal(Vector2(corners[0])).y;
    contentMax = v->WorldToLocal(Vector2(corners[1])).y;
    return true;
}

float ScrollRect::verticalNormalizedPosition() const {
    float cMin, cMax, vMin, vMax;
    if (!ContentRange(cMin, cMax, vMin, vMax)) return 1.0f;
    float range = (cMax - cMin) - (vMax - vMin);
    if (range <= 0.0f) return 1.0f;
    // With a view from -100 to 100 and content 500 high, range is 300: a content bottom at -400
    // gives 1 (top) and one at -100 gives 0 (end).
    return std::clamp((vMin - cMin) / range, 0.0f, 1.0f);
}

void ScrollRect::SetVerticalNormalizedPosition(float value) {
    float cMin, cMax, vMin, vMax;
    if (!ContentRange(cMin, cMax, vMin, vMax)) return;
    float range = (cMax - cMin) - (vMax - vMin);
    float target = std::clamp(value, 0.0f, 1.0f);
    // Content smaller than the view sits at the top.
    float desiredMin = range <= 0.0f ? vMax - (cMax - cMin) : vMin - target * range;
    // The move is relative, from the measured bottom to the wanted one. In a view from -100 to 100
    // with content 500 high, 0.5 wants the bottom at -250.
    MoveContent(desiredMin - cMin);
    Changed();
}

float ScrollRect::Overshoot() const {
    float cMin, cMax, vMin, vMax;
    if (!ContentRange(cMin, cMax, vMin, vMax)) return 0.0f;
    float height = cMax - cMin;
    float view = vMax - vMin;
    // The content's bottom may range from where its top meets the view's top (scrolled to the top)
    // up to the view's bottom (scrolled to the end); short content stays at the top.
    float lowest = vMax - height;
    float highest = height > view ? vMin : lowest;
    // The result is signed so that moving by its negative lands on the bound. With bounds -400 and
    // -100, a bottom at -430 returns -30 and one at -80 returns 20.
    if (cMin < lowest) return cMin - lowest;
    if (cMin > highest) return cMin - highest;
    return 0.0f;
}

void ScrollRect::MoveContent(float dy) {
    RectTransform* c = content.Get();
    if (c == nullptr || dy == 0.0f) return;
    c->SetAnchoredPosition(c->anchoredPosition() + Vector2(0.0f, dy));
}

void ScrollRect::Changed() {
    // A listener that sets the position from inside the event still moves the content, but its
    // nested call ends here, so events do not recurse.
    if (syncing) return;
    syncing = true;
    float position = verticalNormalizedPosition();
    if (Scrollbar* bar = verticalScrollbar.Get()) {
        float cMin, cMax, vMin, vMax;
        if (ContentRange(cMin, cMax, vMin, vMax) && cMax > cMin)
            bar->SetSize(std::clamp((vMax - vMin) / (cMax - cMin), 0.0f, 1.0f));
        bar->SetValueWithoutNotify(position);
    }
    onValueChanged.Invoke(Vector2(0.0f, position));
    syncing = false;
}

float ScrollRect::PointerY(Vector2 screen) const {
    RectTransform* v = View();
    return v != nullptr ? v->WorldToLocal(screen).y : screen.y;
}

void ScrollRect::OnEnable() {
    if (Scrollbar* bar = verticalScrollbar.Get()) {
        // Remembered separately because verticalScrollbar can be reassigned while enabled;
        // OnDisable must remove the listener from the bar that holds it.
        listenedBar = bar;
        barListener = bar->onValueChanged.AddListener([this](float v) {
            if (!syncing) SetVerticalNormalizedPosition(v);
        });
    }
}

void ScrollRect::OnDisable() {
    if (Scrollbar* bar = listenedBar.Get()) bar->onValueChanged.RemoveListener(barListener);
    listenedBar.Reset();
    barListener = 0;
    dragging = false;
}

void ScrollRect::OnBeginDrag(const PointerEventData& data) {
    if (content.Get() == nullptr) return;
    dragging = true;
    dragStartPointer = PointerY(data.position);
    dragStartContent = content->anchoredPosition().y;
}

void ScrollRect::OnDrag(const PointerEventData& data) {
    RectTransform* c = content.Get();
    if (!dragging || c == nullptr) return;
    // Measured from the start of the drag rather than the last event, so the elastic reduction
    // below is applied to the full pointer distance and does not accumulate.
    float wanted = dragStartContent + (PointerY(data.position) - dragStartPointer);
    c->SetAnchoredPosition(Vector2(c->anchoredPosition().x, wanted));
    float over = Overshoot();
    if (over != 0.0f) {
        // Clamped stops at the edge; elastic lets a third of the overshoot through.
        float keep = movementType == MovementType::Elastic ? over / 3.0f : 0.0f;
        // Takes back the part that is not kept: 30 past the edge moves by -20 when elastic,
        // leaving 10, and by -30 when clamped.
        MoveContent(keep - over);
    }
    Changed();
}

void ScrollRect::OnEndDrag(const PointerEventData& /*data*/) {
    dragging = false;
}

void ScrollRect::OnScroll(const PointerEventData& /*data*/, float wheelDelta) {
    if (content.Get() == nullptr) return;
    // Wheel up shows what is above: the content moves down.
    MoveContent(-wheelDelta * scrollSensitivity);
    float over = Overshoot();
    // The wheel stops at the edge for both movement types.
    if (over != 0.0f) MoveContent(-over);
    Changed();
}

void ScrollRect::LateUpdate(float deltaTime) {
    if (dragging || content.Get() == nullptr) return;
    float over = Overshoot();
    if (over == 0.0f) return;
    if (movementType == MovementType::Clamped || elasticity <= 0.0f) {
        MoveContent(-over);
    } else {
        // Exponential decay makes the easing independent of the frame rate. With elasticity 0.1, a
        // 0.1 second step keeps about 0.37, so 30 becomes 11. The branch above rules out a
        // division by zero.
        float keep = std::exp(-deltaTime / elasticity);
        // Decay alone would not reach zero, so under half a unit it snaps to the edge, which ends
        // the per-frame Changed events.
        float next = std::abs(over * keep) < 0.5f ? 0.0f : over * keep;
        MoveContent(next - over);
    }
    Changed();
}

void Scrollbar::SetValue(float v) {
    float clamped = std::clamp(v, 0.0f, 1.0f);
    bool changed = clamped != valueNow;
    SetValueWithoutNotify(clamped);
    if (changed) onValueChanged.Invoke(valueNow);
}

void Scrollbar::SetValueWithoutNotify(float v) {
    valueNow = std::clamp(v, 0.0f, 1.0f);
    PlaceHandle();
}

void Scrollbar::SetSize(float s) {
    sizeNow = std::clamp(s, 0.0f, 1.0f);
    PlaceHandle();
}

void Scrollbar::PlaceHandle() {
    RectTransform* handle = handleRect.Get();
    if (handle == nullptr) return;
    // The handle's bottom travels over what its own size leaves free: at size 0.2, value 1 spans
    // 0.8 to 1 and value 0 spans 0 to 0.2.
    float low = valueNow * (1.0f - sizeNow);
    handle->SetAnchorMin(Vector2(0.0f, low));
    handle->SetAnchorMax(Vector2(1.0f, low + sizeNow));
    // With no size delta and no offset the handle fills exactly the span between its anchors.
    handle->SetSizeDelta(Vector2(0.0f));
    handle->SetAnchoredPosition(Vector2(0.0f));
}

void Scrollbar::SetFromPointer(Vector2 screen) {
    auto* track = gameObject()->GetComponent<RectTransform>();
    if (track == nullptr) return;
    Rect r = track->rect();
    float travel = r.height * (1.0f - sizeNow);
    // A handle as large as the track has nowhere to go, and travel is the divisor below.
    if (travel <= 0.0f) return;
    // Half the handle is subtracted so that its centre goes to the pointer. On a track 200 high at
    // size 0.2, travel is 160; a pointer 100 above the bottom gives 80, so value 0.5.
    float y = track->WorldToLocal(screen).y - r.yMin() - r.height * sizeNow * 0.5f;
    SetValue(y / travel);
}

void Scrollbar::OnPointerDown(const PointerEventData& data) {
    SetFromPointer(data.position);
}
void Scrollbar::OnDrag(const PointerEventData& data) {
    SetFromPointer(data.position);
}

}  // namespace engine::ui
