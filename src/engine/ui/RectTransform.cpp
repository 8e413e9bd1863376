/*
 * Derives a rectangle from the parent's on every query and keeps the anchored position in step
 * with the Transform. The anchor, pivot and size setters run Adopt, which takes in movement made
 * directly on the Transform, then store their value and call Write, which places the Transform
 * again. Set and SetAnchoredPosition skip Adopt because they replace the anchored position anyway.
 */
#include "engine/ui/RectTransform.h"

#include "engine/core/GameObject.h"

namespace engine::ui {

RectTransform* RectTransform::parentRect() const {
    GameObject* parent = gameObject() != nullptr ? gameObject()->parent() : nullptr;
    return parent != nullptr ? parent->GetComponent<RectTransform>() : nullptr;
}

Rect RectTransform::ParentRect() const {
    RectTransform* parent = parentRect();
    return parent != nullptr ? parent->rect() : Rect{};
}

Rect RectTransform::rect() const {
    Rect parent = ParentRect();
    // The size delta is added to the anchored share of the parent: a width of 800 with anchors
    // 0.25 and 0.75 and a delta of 20 gives 420. A pivot of 0.5 then puts the left edge at -210.
    Vector2 size = parent.size() * (anchorMaxValue - anchorMinValue) + sizeDeltaValue;
    Vector2 origin = -pivotValue * size;
    return {origin.x, origin.y, size.x, size.y};
}

Vector2 RectTransform::AnchorReference() const {
    Rect parent = ParentRect();
    Vector2 low = parent.min() + parent.size() * anchorMinValue;
    Vector2 high = parent.min() + parent.size() * anchorMaxValue;
    // The pivot picks the point between the two anchors. For a parent spanning -400 to 400 with
    // anchors 0.25 and 0.75, low is -200 and high 200, so a pivot of 0.5 gives 0.
    return low + (high - low) * pivotValue;
}

void RectTransform::Adopt() const {
    if (gameObject() == nullptr) return;
    Vector2 local(gameObject()->transform().localPosition());
    if (parentRect() == nullptr) {
        anchoredValue = local;
        return;
    }
    // Before the first Write there is no baseline to compare with, so the Transform's position is
    // not taken as a move.
    if (written && local != writtenLocal) {
        // Uses the reference of the last write, so a parent resized since then does not count as
        // movement. With reference 100 and anchored 20 the Transform got 120; found at 150, the
        // anchored value becomes 50.
        anchoredValue = local - writtenReference;
        writtenLocal = local;
    }
}

void RectTransform::Write() {
    if (gameObject() == nullptr || parentRect() == nullptr) return;
    Vector2 reference = AnchorReference();
    Vector2 local = reference + anchoredValue;
    Transform& t = gameObject()->transform();
    Vector3 current = t.localPosition();
    // z belongs to the Transform and is carried over; an unchanged x and y cause no write.
    if (current.x != local.x || current.y != local.y) t.SetLocalPosition(Vector3(local, current.z));
    writtenLocal = local;
    writtenReference = reference;
    written = true;
}

Vector2 RectTransform::anchoredPosition() const {
    Adopt();
    return anchoredValue;
}

void RectTransform::SetAnchoredPosition(const Vector2& value) {
    if (parentRect() == nullptr && gameObject() != nullptr) {
        Transform& t = gameObject()->transform();
        t.SetLocalPosition(Vector3(value, t.localPosition().z));
        anchoredValue = value;
        return;
    }
    anchoredValue = value;
    Write();
}

void RectTransform::SetAnchorMin(Vector2 value) {
    // Must precede Write, which would overwrite an outside move before it was read.
    Adopt();
    anchorMinValue = value;
    Write();
}
void RectTransform::SetAnchorMax(Vector2 value) {
    Adopt();
    anchorMaxValue = value;
    Write();
}
void RectTransform::SetPivot(Vector2 value) {
    Adopt();
    pivotValue = value;
    Write();
}
void RectTransform::SetSizeDelta(Vector2 value) {
    Adopt();
    sizeDeltaValue = value;
    Write();
}

void RectTransform::Set(Vector2 newAnchorMin, Vector2 newAnchorMax, Vector2 newPivot, Vector2 newAnchored,
                        Vector2 newSizeDelta) {
    anchorMinValue = newAnchorMin;
    anchorMaxValue = newAnchorMax;
    pivotValue = newPivot;
    sizeDeltaValue = newSizeDelta;
    SetAnchoredPosition(newAnchored);
}

void RectTransform::ApplyLayout() {
    Adopt();
    Write();
}

std::array<Vector3, 4> RectTransform::GetWorldCorners() const {
    // Ancestors first: their Transforms may lag behind a rect change made this frame.
    std::vector<RectTransform*> chain;
    for (const RectTransform* r = this; r != nullptr; r = r->parentRect())
        chain.push_back(const_cast<RectTransform*>(r));
    // Although const, this query can move the Transforms of the whole chain; the matrix is read
    // only after that.
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) (*it)->ApplyLayout();
    Rect r = rect();
    const Matrix4x4& m = gameObject()->transform().localToWorldMatrix();
    auto at = [&](float x, float y) { return Vector3(m * Vector4(x, y, 0.0f, 1.0f)); };
    return {at(r.xMin(), r.yMin()), at(r.xMin(), r.yMax()), at(r.xMax(), r.yMax()), at(r.xMax(), r.yMin())};
}

Vector2 RectTransform::WorldToLocal(Vector2 worldPoint) const {
    Matrix4x4 inverse = gameObject()->transform().worldToLocalMatrix();
    return Vector2(inverse * Vector4(worldPoint, 0.0f, 1.0f));
}

}  // namespace engine::ui
