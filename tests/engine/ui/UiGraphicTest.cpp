// Image geometry (fills cut exactly, rounded corners inside the rect), the mesh-effect hook with the
// stock outline, and alpha from canvas groups reaching the vertices.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/ui/CanvasGroup.h"
#include "engine/ui/Image.h"
#include "engine/ui/Outline.h"
#include "engine/ui/Text.h"
#include "engine/ui/UiTestSupport.h"

namespace engine::ui {
namespace {

using UiGraphic = testing::UiFixture;

// Half the absolute cross product of two edges, so the winding does not matter and a degenerate
// triangle gives 0. For example (0, 0), (100, 0), (0, 50) gives 2500.
float TriangleArea(Vector2 a, Vector2 b, Vector2 c) {
    return std::abs((b.x - a.x) * (c.y - a.y) - (c.x - a.x) * (b.y - a.y)) * 0.5f;
}

// Area of the mesh's triangles falling in a box (every triangle must lie entirely inside or outside).
struct Coverage {
    float total = 0.0f;
    float inside = 0.0f;
};
// Each triangle is assigned whole by its centroid, so one straddling the box edge is counted fully
// in or fully out. Callers that need exact containment must check the vertices too. An empty mesh
// gives zero for both sums.
Coverage Measure(const VertexHelper& vh, Rect box) {
    Coverage c;
    const auto& v = vh.vertices();
    const auto& idx = vh.indices();
    for (std::size_t i = 0; i + 2 < idx.size(); i += 3) {
        Vector2 a = v[idx[i]].position, b = v[idx[i + 1]].position, d = v[idx[i + 2]].position;
        float area = TriangleArea(a, b, d);
        c.total += area;
        Vector2 centroid = (a + b + d) / 3.0f;
        if (box.Contains(centroid)) c.inside += area;
    }
    return c;
}

struct FillCase {
    const char* what;
    FillMethod method;
    float amount;
    // The meaning depends on the method. In the cases below horizontal uses 0 for left and 1 for
    // right, vertical 0 for bottom and 1 for top, and radial 0 for bottom, 2 for top and 3 for
    // left.
    int origin;
    Rect coveredPart;  // of the 200x100 rect centred on its pivot: (-100, -50) to (100, 50)
};

TEST_F(UiGraphic, FillCutsTheGeometryExactlyAtTheAmount) {
    // Rects are x, y, width, height with y up. Vertical 0.3 covers 0.3 * 100 = 30 units up from
    // -50. A clockwise quarter turn from the bottom sweeps the lower left quadrant, and one from
    // the top sweeps the upper right.
    const FillCase cases[] = {
        {"horizontal half from the left", FillMethod::Horizontal, 0.5f, 0, {-100, -50, 100, 100}},
        {"horizontal quarter from the right", FillMethod::Horizontal, 0.25f, 1, {50, -50, 50, 100}},
        {"vertical 0.3 from the bottom", FillMethod::Vertical, 0.3f, 0, {-100, -50, 200, 30}},
        {"vertical half from the top", FillMethod::Vertical, 0.5f, 1, {-100, 0, 200, 50}},
        {"radial quarter from the bottom, clockwise", FillMethod::Radial360, 0.25f, 0, {-100, -50, 100, 50}},
        {"radial quarter from the top, clockwise", FillMethod::Radial360, 0.25f, 2, {0, 0, 100, 50}},
        {"radial half from the left", FillMethod::Radial360, 0.5f, 3, {-100, 0, 200, 50}},
    };
    GameObject* o = Box("Bar", nullptr, {0, 0}, {200, 100});
    auto* image = o->AddComponent<Image>();
    // The same Image goes through all the cases, so each setter must also mark the mesh as changed
    // or Rebuild would hand back the previous case's geometry.
    for (const FillCase& c : cases) {
        image->SetFillMethod(c.method);
        image->SetFillOrigin(c.origin);
        image->SetFillAmount(c.amount);
        const VertexHelper& mesh = image->Rebuild(1.0f, 1.0f);
        Coverage cover = Measure(mesh, c.coveredPart);
        // The total catches missing or overlapping triangles: half of the 200 by 100 rect must add
        // up to 10000.
        EXPECT_NEAR(cover.total, 200 * 100 * c.amount, 1e-2f) << c.what;
        EXPECT_NEAR(cover.inside, cover.total, 1e-2f) << c.what << ": geometry outside the filled part";
        // The centroid test above could miss a triangle that pokes out of the filled part, so
        // every vertex is held to its bounds as well.
        for (const UiVertex& v : mesh.vertices()) {
            EXPECT_GE(v.position.x, c.coveredPart.xMin() - 1e-3f) << c.what;
            EXPECT_LE(v.position.x, c.coveredPart.xMax() + 1e-3f) << c.what;
            EXPECT_GE(v.position.y, c.coveredPart.yMin() - 1e-3f) << c.what;
            EXPECT_LE(v.position.y, c.coveredPart.yMax() + 1e-3f) << c.what;
            // Texture coordinates follow the cut: uv is the position's share of the rect.
            EXPECT_NEAR(v.uv.x, (v.position.x + 100) / 200, 1e-4f) << c.what;
            // The picture is therefore cropped by the fill, not squeezed into it: at x = 50 the u
            // coordinate is 150 / 200 = 0.75.
            EXPECT_NEAR(v.uv.y, (v.position.y + 50) / 100, 1e-4f) << c.what;
        }
    }
}

TEST_F(UiGraphic, RadialFillGrowsWithTheAmountAndEmptiesAtZero) {
    GameObject* o = Box("Ring", nullptr, {0, 0}, {100, 100});
    auto* image = o->AddComponent<Image>();
    image->SetFillMethod(FillMethod::Radial360);
    // Starts below zero so that the first amount, whose area is 0, still passes the strict
    // comparison.
    float previous = -1.0f;
    // On a square 0.375 is a turn of 135 degrees, which lands exactly on a corner; the other
    // amounts between 0 and 1 cut through a side.
    for (float amount : {0.0f, 0.1f, 0.375f, 0.6f, 0.9f, 1.0f}) {
        image->SetFillAmount(amount);
        float area = Measure(image->Rebuild(1.0f, 1.0f), {-50, -50, 100, 100}).total;
        EXPECT_GT(area, previous) << amount;
        previous = area;
    }
    EXPECT_NEAR(previous, 100.0f * 100.0f, 1e-2f);
    // Going straight from full to empty shows that the old triangles are dropped and not left in
    // the reused mesh.
    image->SetFillAmount(0.0f);
    EXPECT_EQ(image->Rebuild(1.0f, 1.0f).currentIndexCount(), 0);
}

TEST_F(UiGraphic, RoundedRectStaysInsideItsRectAndCutsTheCorners) {
    GameObject* o = Box("Button", nullptr, {0, 0}, {300, 120});
    auto* image = o->AddComponent<Image>();
    image->SetCornerRadius(40);
    const VertexHelper& mesh = image->Rebuild(1.0f, 1.0f);
    ASSERT_GT(mesh.currentIndexCount(), 0);
    for (const UiVertex& v : mesh.vertices()) {
        // The extra parentheses are needed because the macro would otherwise split its argument at
        // the commas inside the braces.
        EXPECT_TRUE((Rect{-150, -60, 300, 120}.Contains(v.position))) << v.position.x << ", " << v.position.y;
    }
    // Must be fatal, because the next lines read through this pointer.
    ASSERT_NE(image->TextureForSlot(0), nullptr);
    // The corner picture is transparent at its own corner and opaque in its middle.
    const render::Image& corners = image->TextureForSlot(0)->image;
    EXPECT_EQ(corners.At(0, 0).a, 0);
    EXPECT_EQ(corners.At(corners.width / 2, corners.height / 2).a, 255);
    // A radius larger than the short side is held to half of it.
    image->SetCornerRadius(500);
    // The limit here is 60, half of the 120 height. Rebuild returns a reference to the mesh kept
    // by the image, so looping over its vertices directly is valid.
    for (const UiVertex& v : image->Rebuild(1.0f, 1.0f).vertices())
        EXPECT_TRUE((Rect{-150, -60, 300, 120}.Contains(v.position)));
}

TEST_F(UiGraphic, OutlineAddsFourTintedCopiesBehindThroughTheMeshHook) {
    GameObject* o = Box("Icon", nullptr, {0, 0}, {100, 100});
    auto* image = o->AddComponent<Image>();
    image->SetColor({1, 1, 1, 0.5f});
    auto* outline = o->AddComponent<Outline>();
    outline->SetEffectColor({1, 0, 0, 1});
    outline->SetEffectDistance({3, -3});
    const VertexHelper& mesh = image->Rebuild(1.0f, 1.0f);
    // One quad for the element and four for the copies, with 4 vertices and 6 indices each.
    ASSERT_EQ(mesh.currentVertCount(), 4 * 5);
    ASSERT_EQ(mesh.currentIndexCount(), 6 * 5);
    // Copies first, so the element is drawn last, on top.
    for (int i = 0; i < 24; ++i) EXPECT_GE(mesh.indices()[static_cast<std::size_t>(i)], 4u);
    // The element keeps vertices 0 to 3 while its six indices move to the end of the list. Index
    // order decides what is drawn on top, so the effect can append vertices without moving the
    // originals.
    for (int i = 24; i < 30; ++i) EXPECT_LT(mesh.indices()[static_cast<std::size_t>(i)], 4u);
    const UiVertex& copy = mesh.vertices()[4];
    // The element's alpha 0.5 gives 127.5, which is rounded up to 128.
    EXPECT_EQ(copy.color, glm::u8vec4(255, 0, 0, 128));  // effect colour, times the element's alpha
    EXPECT_EQ(copy.position, mesh.vertices()[0].position + Vector2(3, -3));

    // Rebuilding again reuses the storage: no new list taken from the pool, none left behind.
    const int pooled = ListPool<std::uint32_t>::FreeCount();
    const UiVertex* storage = mesh.vertices().data();
    // Without this the unchanged image would skip the rebuild, and the storage checks below would
    // prove nothing.
    image->SetVerticesDirty();
    image->Rebuild(1.0f, 1.0f);
    EXPECT_EQ(image->mesh().vertices().data(), storage);
    EXPECT_EQ(ListPool<std::uint32_t>::FreeCount(), pooled);

    // Disabling the effect has to mark the graphic as changed by itself, as nothing here calls
    // SetVerticesDirty.
    outline->SetEnabled(false);
    EXPECT_EQ(image->Rebuild(1.0f, 1.0f).currentVertCount(), 4);
}

TEST_F(UiGraphic, RebuildsOnlyWhenSomethingChanged) {
    GameObject* o = Box("Label", nullptr, {0, 0}, {400, 100});
    auto* text = o->AddComponent<Text>();
    text->SetText("Play");
    text->Rebuild(1.0f, 1.0f);
    // The baseline is taken after the first rebuild. The next two calls must not add to it,
    // including the one that follows setting an identical string.
    const int after = text->rebuildCount();
    text->Rebuild(1.0f, 1.0f);
    text->SetText("Play");
    text->Rebuild(1.0f, 1.0f);
    EXPECT_EQ(text->rebuildCount(), after);
    text->SetText("Stop");
    text->Rebuild(1.0f, 1.0f);
    text->Rebuild(1.0f, 2.0f);  // canvas scale changed
    o->GetComponent<RectTransform>()->SetSizeDelta({300, 100});
    text->Rebuild(1.0f, 2.0f);
    // The three rebuilds come from the new text, the canvas scale going from 1 to 2, and the new
    // rect size.
    EXPECT_EQ(text->rebuildCount(), after + 3);
    EXPECT_GT(text->mesh().currentVertCount(), 0);
}

TEST_F(UiGraphic, TextQuadsSitInsideTheRectAndTakeTagColours) {
    GameObject* o = Box("Label", nullptr, {0, 0}, {600, 200});
    auto* text = o->AddComponent<Text>();
    text->SetAlignment(TextAnchor::MiddleCenter);
    text->SetFontSize(64);
    text->SetColor({1, 1, 1, 1});
    text->SetText("Go <color=#ff0000>now</color>");
    const VertexHelper& mesh = text->Rebuild(1.0f, 1.0f);
    // Only the five visible letters make quads; the space and the tags make none. Three of the
    // five are inside the tag, hence the 12 red vertices below.
    ASSERT_EQ(mesh.currentVertCount(), 5 * 4);
    int red = 0;
    for (const UiVertex& v : mesh.vertices()) {
        EXPECT_TRUE((Rect{-300, -100, 600, 200}.Contains(v.position)));
        if (v.color == glm::u8vec4(255, 0, 0, 255)) ++red;
    }
    EXPECT_EQ(red, 3 * 4);
    EXPECT_NE(text->TextureForSlot(0), nullptr);
}

TEST_F(UiGraphic, CanvasGroupAlphaReachesTheVertices) {
    GameObject* panel = Box("Panel", nullptr, {0, 0}, {500, 500});
    panel->AddComponent<CanvasGroup>()->alpha = 0.5f;
    GameObject* inner = Box("Inner", panel, {0, 0}, {100, 100});
    inner->AddComponent<CanvasGroup>()->alpha = 0.5f;
    auto* image = inner->AddComponent<Image>();
    image->SetColor({1, 1, 1, 0.8f});

    std::vector<UiDrawItem> items;
    // Groups multiply down the hierarchy, 0.5 * 0.5 = 0.25. Only the image is collected, since
    // objects holding just a group have nothing to draw.
    UiSystem::CollectGraphics(*canvas, items);
    ASSERT_EQ(items.size(), 1u);
    EXPECT_FLOAT_EQ(items[0].alpha, 0.25f);
    // The group alpha reaches the mesh only as this argument, so the collected value has to be
    // passed on.
    const VertexHelper& mesh = image->Rebuild(items[0].alpha, 1.0f);
    for (const UiVertex& v : mesh.vertices()) EXPECT_EQ(v.color.a, 51);  // 0.8 * 0.25 * 255
}

}  // namespace
}  // namespace engine::ui
