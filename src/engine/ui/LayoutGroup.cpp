/*
 * Computes positions for a group's children in a space that starts at the parent's top-left corner
 * and grows downwards; PlaceTopLeft converts them to anchored positions. Each SetLayout collects
 * the active children, measures the whole block, optionally fits the object's own height to it,
 * and only then aligns and places. The fit must precede the alignment because the free height
 * depends on it.
 */
#include "engine/ui/LayoutGroup.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/ui/RectTransform.h"

namespace engine::ui {
namespace {

std::vector<RectTransform*> LaidOutChildren(GameObject& object) {
    std::vector<RectTransform*> children;
    for (int i = 0; i < object.childCount(); ++i) {
        GameObject* child = object.GetChild(i);
        if (!child->activeSelf()) continue;
        if (auto* rect = child->GetComponent<RectTransform>()) children.push_back(rect);
    }
    return children;
}

// Places a child's top-left corner at (x, -y) from the parent's top-left corner.
void PlaceTopLeft(RectTransform& child, float x, float y, Vector2 size) {
    // The position refers to the pivot, not the corner. A 100x40 child with a centred pivot at x
    // 10, y 20 gets (60, -40).
    Vector2 pivot = child.pivot();
    child.Set(Vector2(0.0f, 1.0f), Vector2(0.0f, 1.0f), pivot,
              Vector2(x + pivot.x * size.x, -(y + (1.0f - pivot.y) * size.y)), size);
}

// Serves rows as well as columns: 0 is the start, 1 the middle, 2 the end.
float AlignOffset(float free, int column) {
    return column == 0 ? 0.0f : (column == 1 ? free * 0.5f : free);
}

void FitHeight(RectTransform& own, float height) {
    Rect parent = own.ParentRect();
    // Stretched anchors already supply part of the height, and the size delta holds the rest. A
    // parent of 500 with anchors 0 to 1 and a wanted height of 300 needs -200.
    float anchored = parent.height * (own.anchorMax().y - own.anchorMin().y);
    Vector2 size = own.sizeDelta();
    if (size.y != height - anchored) own.SetSizeDelta(Vector2(size.x, height - anchored));
}

}  // namespace

void VerticalLayoutGroup::SetLayout() {
    auto* own = gameObject()->GetComponent<RectTransform>();
    if (own == nullptr) return;
    std::vector<RectTransform*> children = LaidOutChildren(*gameObject());
    float total = padding.top + padding.bottom;
    for (std::size_t i = 0; i < children.size(); ++i)
        total += children[i]->sizeDelta().y + (i > 0 ? spacing : 0.0f);
    if (fitContentHeight) FitHeight(*own, total);
    Rect r = own->rect();
    const int a = static_cast<int>(childAlignment);
    float innerWidth = r.width - padding.left - padding.right;
    // The alignment value counts row by row in threes, so a / 3 is the vertical choice and a % 3
    // the horizontal one.
    float y = padding.top + AlignOffset(r.height - total, a / 3);
    for (RectTransform* child : children) {
        Vector2 size = child->sizeDelta();
        if (childForceExpandWidth) size.x = innerWidth;
        float x = padding.left + AlignOffset(innerWidth - size.x, a % 3);
        PlaceTopLeft(*child, x, y, size);
        y += size.y + spacing;
    }
}

void GridLayoutGroup::SetLayout() {
    auto* own = gameObject()->GetComponent<RectTransform>();
    if (own == nullptr) return;
    std::vector<RectTransform*> children = LaidOutChildren(*gameObject());
    const int count = static_cast<int>(children.size());
    Rect r = own->rect();
    float innerWidth = r.width - padding.left - padding.right;
    // The last column needs no spacing after it, so one spacing is added to the width before
    // dividing: width 430, cells of 100 and spacing 10 give 440 / 110 = 4 columns.
    int columns =
        constraintCount > 0
            ? constraintCount
            : static_cast<int>(std::floor((innerWidth + spacing.x) / (cellSize.x + spacing.x) + 1e-4f));
    columns = std::max(1, columns);
    // Rounds up, so seven children in three columns take three rows.
    int rows = count == 0 ? 0 : (count + columns - 1) / columns;
    // With fewer children than columns, only the occupied cells count, so two children in a
    // four-column grid are centred as a pair.
    int usedColumns = std::min(columns, std::max(count, 1));
    float blockWidth = usedColumns * cellSize.x + (usedColumns - 1) * spacing.x;
    float blockHeight = rows == 0 ? 0.0f : rows * cellSize.y + (rows - 1) * spacing.y;
    if (fitContentHeight) {
        FitHeight(*own, blockHeight + padding.top + padding.bottom);
        // Only the height was changed, so innerWidth and the column count stay valid.
        r = own->rect();
    }
    const int a = static_cast<int>(childAlignment);
    float startX = padding.left + AlignOffset(innerWidth - blockWidth, a % 3);
    float startY = padding.top + AlignOffset(r.height - padding.top - padding.bottom - blockHeight, a / 3);
    for (int i = 0; i < count; ++i) {
        int column = i % columns;
        int row = i / columns;
        PlaceTopLeft(*children[static_cast<std::size_t>(i)], startX + column * (cellSize.x + spacing.x),
                     startY + row * (cellSize.y + spacing.y), cellSize);
    }
}

}  // namespace engine::ui
