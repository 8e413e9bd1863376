// RectTransform: the rectangle of a UI object, placed in its parent's rectangle by anchors, a pivot,
// an anchored position and a size delta. It sits beside the object's Transform: the Transform's local
// position is kept at (anchor reference + anchored position), so code that moves the Transform and
// code that sets the anchored position agree. A RectTransform whose parent has none (a canvas root)
// leaves its Transform alone. Not a layout engine: layout groups set these values.
#pragma once

#include <array>

#include "engine/anim/IAnchoredPositionTarget.h"
#include "engine/core/Component.h"
#include "engine/math/Math.h"

namespace engine::ui {

// x, y is the bottom-left corner; y up.
struct Rect {
    float x = 0.0f;
    float y = 0.0f;
    float width = 0.0f;
    float height = 0.0f;

    float xMin() const { return x; }
    float yMin() const { return y; }
    float xMax() const { return x + width; }
    float yMax() const { return y + height; }
    Vector2 min() const { return {x, y}; }
    Vector2 max() const { return {x + width, y + height}; }
    Vector2 size() const { return {width, height}; }
    Vector2 center() const { return {x + width * 0.5f, y + height * 0.5f}; }
    // Edges included.
    bool Contains(Vector2 p) const { return p.x >= x && p.y >= y && p.x <= x + width && p.y <= y + height; }
    bool operator==(const Rect&) const = default;
};

class RectTransform : public Component, public IAnchoredPositionTarget {
    MUSTER_COMPONENT(RectTransform)

  public:
    Vector2 anchorMin() const { return anchorMinValue; }
    Vector2 anchorMax() const { return anchorMaxValue; }
    Vector2 pivot() const { return pivotValue; }
    Vector2 sizeDelta() const { return sizeDeltaValue; }
    // The pivot's offset from the anchor reference point, in parent units.
    Vector2 anchoredPosition() const;
    void SetAnchorMin(Vector2 value);
    void SetAnchorMax(Vector2 value);
    void SetPivot(Vector2 value);
    void SetSizeDelta(Vector2 value);
    void SetAnchoredPosition(const Vector2& value) override;
    Vector2 GetAnchoredPosition() const override { return anchoredPosition(); }
    // Sets everything at once, with one write of the Transform.
    void Set(Vector2 anchorMin, Vector2 anchorMax, Vector2 pivot, Vector2 anchoredPosition,
             Vector2 sizeDelta);

    // The rectangle in this object's local space (origin at the pivot).
    Rect rect() const;
    // The parent's rect, or an empty one for a root.
    Rect ParentRect() const;
    RectTransform* parentRect() const;
    // Where the anchors put the pivot when the anchored position is zero, in the parent's local space.
    Vector2 AnchorReference() const;

    // Bottom-left, top-left, top-right, bottom-right, in world space (pixels on a screen canvas).
    std::array<Vector3, 4> GetWorldCorners() const;
    // A world point in this rect's local space (z dropped); rect().Contains of it is the hit test.
    Vector2 WorldToLocal(Vector2 worldPoint) const;
    bool ContainsWorldPoint(Vector2 worldPoint) const { return rect().Contains(WorldToLocal(worldPoint)); }

    // Re-places the Transform after a change of the parent's rect (the canvas' layout pass calls it,
    // parents first). Movement made to the Transform since the last write is kept.
    void ApplyLayout();

  private:
    void Adopt() const;
    void Write();

    Vector2 anchorMinValue{0.5f};
    Vector2 anchorMaxValue{0.5f};
    Vector2 pivotValue{0.5f};
    Vector2 sizeDeltaValue{100.0f};
    mutable Vector2 anchoredValue{0.0f};
    // What the last write put in the Transform, to tell outside moves apart.
    mutable Vector2 writtenLocal{0.0f};
    mutable Vector2 writtenReference{0.0f};
    mutable bool written = false;
};

}  // namespace engine::ui
