// Rects under their parents, canvas scaling to the window and the layout groups.
#include <gtest/gtest.h>

#include "engine/ui/LayoutGroup.h"
#include "engine/ui/UiTestSupport.h"

namespace engine::ui {
namespace {

using testing::UiFixture;

struct RectCase {
    const char* what;
    Vector2 anchorMin, anchorMax, pivot, pos, size;
    // Given as x, y of the bottom-left corner, then width and height, in window pixels.
    Rect expectedWorld;  // on a 400x200 parent whose bottom-left is at (100, 50)
};

// UiFixture already is a gtest fixture, so only the parameter interface is added here;
// TestWithParam would bring in a second Test base.
class RectUnderParent : public UiFixture, public ::testing::WithParamInterface<RectCase> {};

TEST_P(RectUnderParent, LandsWhereAnchorsPivotAndSizeSay) {
    const RectCase& c = GetParam();
    // The window must match the 1080x1920 reference so that the canvas scale is 1 and the expected
    // numbers can be read as canvas units.
    UiSystem::SetScreenSize({1080.0f, 1920.0f});
    GameObject* parent = GameObject::Create("Parent", canvasObject);
    // Bottom-left anchored at the canvas' bottom-left: canvas units equal pixels at 1080x1920.
    parent->AddComponent<RectTransform>()->Set({0, 0}, {0, 0}, {0, 0}, {100, 50}, {400, 200});
    GameObject* child = GameObject::Create("Child", parent);
    child->AddComponent<RectTransform>()->Set(c.anchorMin, c.anchorMax, c.pivot, c.pos, c.size);
    // Corners are read only after the layout pass, so that they include the canvas scale for this
    // window.
    UiSystem::UpdateLayout();

    // Corner 0 is the bottom-left and corner 2 the top-right; together they fix the whole rect.
    // The later tests take corner 1 as the top-left.
    auto corners = child->GetComponent<RectTransform>()->GetWorldCorners();
    EXPECT_NEAR(corners[0].x, c.expectedWorld.xMin(), 1e-3f) << c.what;
    EXPECT_NEAR(corners[0].y, c.expectedWorld.yMin(), 1e-3f) << c.what;
    EXPECT_NEAR(corners[2].x, c.expectedWorld.xMax(), 1e-3f) << c.what;
    EXPECT_NEAR(corners[2].y, c.expectedWorld.yMax(), 1e-3f) << c.what;
}

// The parent spans (100, 50) to (500, 250), with its centre at (300, 150). Centred: 300 - 50 = 250
// and 150 - 25 = 125. Top-left: the pivot lands at (105, 245), so the bottom is 245 - 30 = 215.
// With stretched anchors the size is added to the parent's: 400 - 20 = 380 and 200 - 40 = 160.
// Pivot at the right edge: 500 - 60 = 440.
INSTANTIATE_TEST_SUITE_P(
    Cases, RectUnderParent,
    ::testing::Values(
        RectCase{"centred", {.5f, .5f}, {.5f, .5f}, {.5f, .5f}, {0, 0}, {100, 50}, {250, 125, 100, 50}},
        RectCase{
            "centred, moved", {.5f, .5f}, {.5f, .5f}, {.5f, .5f}, {10, -20}, {100, 50}, {260, 105, 100, 50}},
        RectCase{
            "top-left anchor, top-left pivot", {0, 1}, {0, 1}, {0, 1}, {5, -5}, {40, 30}, {105, 215, 40, 30}},
        RectCase{"stretch with insets", {0, 0}, {1, 1}, {.5f, .5f}, {0, 0}, {-20, -40}, {110, 70, 380, 160}},
        RectCase{"stretch width, bottom", {0, 0}, {1, 0}, {.5f, 0}, {0, 10}, {0, 30}, {100, 60, 400, 30}},
        RectCase{
            "pivot at the right edge", {1, .5f}, {1, .5f}, {1, .5f}, {0, 0}, {60, 20}, {440, 140, 60, 20}}));

TEST_F(UiFixture, AnchoredPositionFollowsTheParentWhenItResizes) {
    GameObject* parent = Box("Parent", nullptr, {0, 0}, {400, 200});
    GameObject* child = GameObject::Create("Child", parent);
    auto* rect = child->AddComponent<RectTransform>();
    rect->Set({1, 1}, {1, 1}, {1, 1}, {-10, -10}, {50, 50});
    // The anchor sits on the parent's top-right corner, so widening the parent must carry the
    // child along: its local x goes from 200 - 10 = 190 to 290 while the anchored position stays
    // as set.
    parent->GetComponent<RectTransform>()->SetSizeDelta({600, 200});
    UiSystem::UpdateLayout();
    EXPECT_EQ(rect->anchoredPosition(), Vector2(-10, -10));
    EXPECT_NEAR(child->transform().localPosition().x, 290.0f, 1e-4f);  // 600 / 2 - 10

    // Moving the Transform directly moves the anchored position with it.
    child->transform().SetLocalPosition({280.0f, 90.0f, 0.0f});
    // The anchor is at (300, 100) from the parent's centre, so a pivot at (280, 90) reads back as
    // (-20, -10). No layout pass runs in between, so the value has to be up to date at once.
    EXPECT_EQ(rect->anchoredPosition(), Vector2(-20, -10));
}

struct ScaleCase {
    Vector2 window;
    // 0 follows the window's width, 1 its height, and values between blend the two.
    float match;
    float expectedScale;
};

TEST(CanvasScale, FitsThePortraitReferenceToTheWindow) {
    // For 1080x2400 the width ratio is 1 and the height ratio 2400 / 1920 = 1.25, so match picks
    // between them. In landscape the ratios are 1.78 and 0.5625, and the smaller one is expected
    // despite the match of 0.5, because a blend would push part of the reference outside the
    // window.
    const ScaleCase cases[] = {
        {{1080, 1920}, 0.5f, 1.0f},
        {{540, 960}, 0.5f, 0.5f},
        {{540, 960}, 0.0f, 0.5f},
        {{1080, 2400}, 0.0f, 1.0f},               // match width: a taller phone keeps the width
        {{1080, 2400}, 1.0f, 1.25f},              // match height
        {{1920, 1080}, 0.5f, 1080.0f / 1920.0f},  // landscape: the whole reference fits the height
    };
    for (const ScaleCase& c : cases) {
        EXPECT_NEAR(Canvas::ScaleFactorFor(c.window, {1080, 1920}, c.match), c.expectedScale, 1e-4f)
            << c.window.x << "x" << c.window.y << " match " << c.match;
    }
}

TEST_F(UiFixture, ScreenCanvasCoversTheWindowInCanvasUnits) {
    UiSystem::SetScreenSize({540, 960});
    GameObject* corner = GameObject::Create("Corner", canvasObject);
    // Anchor and pivot both at (1, 1) with no offset put the rect's top-right corner exactly on
    // the canvas corner.
    corner->AddComponent<RectTransform>()->Set({1, 1}, {1, 1}, {1, 1}, {0, 0}, {100, 100});
    UiSystem::UpdateLayout();
    EXPECT_FLOAT_EQ(canvas->scaleFactor(), 0.5f);
    // The canvas rect is in canvas units, window size divided by scale: 540 / 0.5 = 1080 and 960 /
    // 0.5 = 1920.
    EXPECT_EQ(canvasObject->GetComponent<RectTransform>()->rect().size(), Vector2(1080, 1920));
    auto corners = corner->GetComponent<RectTransform>()->GetWorldCorners();
    // 100 canvas units are 50 pixels, flush with the top-right of the window.
    EXPECT_NEAR(corners[0].x, 490.0f, 1e-3f);
    EXPECT_NEAR(corners[0].y, 910.0f, 1e-3f);
    EXPECT_NEAR(corners[2].x, 540.0f, 1e-3f);
    EXPECT_NEAR(corners[2].y, 960.0f, 1e-3f);
}

TEST_F(UiFixture, VerticalLayoutStacksActiveChildrenTopDown) {
    GameObject* list = Box("List", nullptr, {0, 0}, {300, 1000});
    auto* group = list->AddComponent<VerticalLayoutGroup>();
    // The checks below show the effect: children start 10 from the left and 20 from the top, and
    // lose 20 of the list's width.
    group->padding = {10, 10, 20, 0};
    group->spacing = 5;
    group->fitContentHeight = true;
    GameObject* a = Box("A", list, {0, 0}, {50, 100});
    GameObject* hidden = Box("Hidden", list, {0, 0}, {50, 70});
    GameObject* b = Box("B", list, {0, 0}, {50, 40});
    // An inactive child must take up neither its height of 70 nor a gap of 5.
    hidden->SetActive(false);
    UiSystem::UpdateLayout();

    Rect listRect = list->GetComponent<RectTransform>()->rect();
    // The list shrinks from 1000 to 165: top padding, two children and the single gap between
    // them.
    EXPECT_FLOAT_EQ(listRect.height, 20 + 100 + 5 + 40);
    auto top = [&](GameObject* o) { return o->GetComponent<RectTransform>()->GetWorldCorners()[1]; };
    // Read after the layout pass, because fitting the height can move the list's top edge.
    auto listTop = list->GetComponent<RectTransform>()->GetWorldCorners()[1];
    EXPECT_NEAR(top(a).y, listTop.y - 20, 1e-3f);
    EXPECT_NEAR(top(b).y, listTop.y - 20 - 100 - 5, 1e-3f);
    EXPECT_NEAR(top(a).x, listTop.x + 10, 1e-3f);
    // The child asked for 50 but is stretched to the list's inner width, 300 - 10 - 10.
    EXPECT_FLOAT_EQ(b->GetComponent<RectTransform>()->rect().width, 280.0f);
}

TEST_F(UiFixture, GridLayoutFillsRowsAndCentresTheBlock) {
    GameObject* grid = Box("Grid", nullptr, {0, 0}, {400, 400});
    auto* group = grid->AddComponent<GridLayoutGroup>();
    group->cellSize = {100, 50};
    group->spacing = {10, 20};
    // With three columns, five cells make one full row and a second row of two.
    group->constraintCount = 3;
    group->childAlignment = TextAnchor::UpperCenter;
    std::vector<GameObject*> cells;
    // The 1x1 size is only a placeholder; the group must replace it with cellSize, as the last
    // check in the loop confirms.
    for (int i = 0; i < 5; ++i) cells.push_back(Box("Cell" + std::to_string(i), grid, {0, 0}, {1, 1}));
    UiSystem::UpdateLayout();

    auto gridTopLeft = grid->GetComponent<RectTransform>()->GetWorldCorners()[1];
    // The block is 3 * 100 + 2 * 10 = 320 wide, so half of the remaining 80 puts its left edge 40
    // in.
    const float blockLeft = gridTopLeft.x + (400 - (3 * 100 + 2 * 10)) / 2.0f;
    // A column step is 100 + 10 and a row step 50 + 20, downward. The short second row starts at
    // the block's left edge: the block is centred as a whole, not each row by itself.
    const Vector2 expected[5] = {{0, 0}, {110, 0}, {220, 0}, {0, -70}, {110, -70}};
    for (int i = 0; i < 5; ++i) {
        auto tl = cells[static_cast<std::size_t>(i)]->GetComponent<RectTransform>()->GetWorldCorners()[1];
        EXPECT_NEAR(tl.x, blockLeft + expected[i].x, 1e-3f) << "cell " << i;
        EXPECT_NEAR(tl.y, gridTopLeft.y + expected[i].y, 1e-3f) << "cell " << i;
        EXPECT_EQ(cells[static_cast<std::size_t>(i)]->GetComponent<RectTransform>()->rect().size(),
                  Vector2(100, 50));
    }
}

}  // namespace
}  // namespace engine::ui
