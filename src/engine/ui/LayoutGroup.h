// Layout groups: place the active children of their object in sibling order. VerticalLayoutGroup
// stacks them top-down with spacing; GridLayoutGroup puts them in cells of a fixed size, row by row.
// Both run in the canvas' layout pass, before drawing and hit testing; a child placed by a group
// gets top-left anchors. Not a constraint solver: sizes come from the children's own size deltas.
#pragma once

#include "engine/core/Component.h"
#include "engine/math/Math.h"
#include "engine/ui/Text.h"

namespace engine::ui {

struct Padding {
    float left = 0.0f;
    float right = 0.0f;
    float top = 0.0f;
    float bottom = 0.0f;
};

class LayoutGroup : public Component {
  public:
    Padding padding;
    TextAnchor childAlignment = TextAnchor::UpperLeft;
    // Grows or shrinks the object's own height to the laid-out children (scroll content).
    bool fitContentHeight = false;

    virtual void SetLayout() = 0;

  protected:
    LayoutGroup() = default;
    LayoutGroup(const LayoutGroup&) = default;
};

class VerticalLayoutGroup : public LayoutGroup {
    MUSTER_COMPONENT(VerticalLayoutGroup)

  public:
    float spacing = 0.0f;
    // Children take the full inner width; otherwise they keep theirs and follow childAlignment.
    bool childForceExpandWidth = true;

    void SetLayout() override;
};

class GridLayoutGroup : public LayoutGroup {
    MUSTER_COMPONENT(GridLayoutGroup)

  public:
    Vector2 cellSize{100.0f};
    Vector2 spacing{0.0f};
    // Above 0: exactly this many columns; otherwise as many as fit the width.
    int constraintCount = 0;

    void SetLayout() override;
};

}  // namespace engine::ui
