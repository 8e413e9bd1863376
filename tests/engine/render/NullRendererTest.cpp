// The renderer front end, through the null back end: what goes to which pass, sorting, the GPU cache
// bookkeeping, and refusal of bad input.
#include "engine/render/NullRenderer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <stdexcept>
#include <vector>

#include <glm/gtc/matrix_transform.hpp>

#include "engine/core/Log.h"
#include "engine/render/Primitives.h"

namespace engine::render {
namespace {

// Drives a NullRenderer through whole frames and checks what the front end made of them. The
// builders at the top supply settings, matrices, quads and materials; the usual path is
// BeginFrame, a few draws, EndFrame, then LastFrameStats for the counts and LastFrame for the
// queued commands and batches. Counts, sorting and batching are read after EndFrame, because that
// is where a frame's results replace those of the frame before. Table-driven tests give each case
// a new renderer so that no cache or count leaks between cases. The upload, eviction and log-once
// tests keep one renderer over several frames instead, because the state they check lives between
// frames.
FrameSettings Frame() {
    FrameSettings settings;
    settings.width = 540;
    settings.height = 960;
    return settings;
}

glm::mat4 At(float x, float y, float z) {
    return glm::translate(glm::mat4(1.0f), {x, y, z});
}

// The quad keeps the address of the texture, not its pixels, so the caller's texture has to stay
// alive while the quad is in use. With no texture given the pointer is null, which is a valid
// untextured quad.
WorldQuad QuadAt(const glm::mat4& model, const Texture* texture = nullptr) {
    WorldQuad quad;
    quad.model = model;
    quad.texture = texture;
    return quad;
}

// A default material has full alpha and no outline, so it lands in the opaque pass and adds no
// second draw.
Material Opaque() {
    return Material{};
}
// Alpha alone moves a draw to the transparent pass; no separate blend flag is set here.
Material Transparent() {
    Material m;
    m.color.a = 0.5f;
    return m;
}
// The property is found by its exact string, capitals included, so a change of spelling here would
// quietly turn the outline off. Alpha is a parameter because a value below one makes the same
// material transparent, and then the outline is dropped.
Material Outlined(float alpha = 1.0f) {
    Material m;
    m.color.a = alpha;
    m.SetFloat("_UseOutLine", 1.0f);
    return m;
}

// Owns the arrays that DrawUI is given, so a test can submit the same quad several times or pair
// its vertices with faulty indices.
struct UIQuad {
    std::vector<UIVertex> vertices;
    std::vector<std::uint32_t> indices;
};

// Corners run round the rectangle from (x, y), and the two triangles share the diagonal from
// corner 0 to corner 2. MakeUIQuad(50, 50, 10, 10) puts corner 0 at (50, 50) and corner 2 at (60,
// 60). Other tests rely on there being exactly four vertices and six indices.
UIQuad MakeUIQuad(float x, float y, float w, float h) {
    UIQuad q;
    q.vertices = {{{x, y}, {0, 0}, {255, 255, 255, 255}},
                  {{x + w, y}, {1, 0}, {255, 255, 255, 255}},
                  {{x + w, y + h}, {1, 1}, {255, 255, 255, 255}},
                  {{x, y + h}, {0, 1}, {255, 255, 255, 255}}};
    q.indices = {0, 1, 2, 0, 2, 3};
    return q;
}

// One frame's submissions and the counts they must produce.
struct PassCase {
    const char* name;
    // Runs between BeginFrame and EndFrame, so it must only submit draws and leave the frame open.
    std::function<void(Renderer&)> submit;
    FrameStats expected;
};

// The eight arguments share one type, so swapping two of them still compiles; keep them in the
// order of the assignments below. Draw calls and uploads are not set, and ExpectPassCounts does
// not compare them.
FrameStats Stats(int opaque, int outlines, int shadows, int transparent, int worldQuads, int ui,
                 int uiBatches, int rejected) {
    FrameStats s;
    s.opaque = opaque;
    s.outlines = outlines;
    s.shadows = shadows;
    s.transparent = transparent;
    s.worldQuads = worldQuads;
    s.ui = ui;
    s.uiBatches = uiBatches;
    s.rejected = rejected;
    return s;
}

// Compares field by field with EXPECT, so a failure names the counter that is off and the
// remaining counters are still checked.
void ExpectPassCounts(const FrameStats& actual, const FrameStats& expected) {
    EXPECT_EQ(actual.opaque, expected.opaque);
    EXPECT_EQ(actual.outlines, expected.outlines);
    EXPECT_EQ(actual.shadows, expected.shadows);
    EXPECT_EQ(actual.transparent, expected.transparent);
    EXPECT_EQ(actual.worldQuads, expected.worldQuads);
    EXPECT_EQ(actual.ui, expected.ui);
    EXPECT_EQ(actual.uiBatches, expected.uiBatches);
    EXPECT_EQ(actual.rejected, expected.rejected);
}

TEST(NullRenderer, CountsEachDrawInItsPass) {
    // These locals are static so that the lambdas below can use them without a capture.
    static const Mesh& box = GetPrimitive(PrimitiveShape::Box);
    static Texture atlas(Image(4, 4, {255, 255, 255, 255}));
    static Texture icon(Image(2, 2, {255, 0, 0, 255}));
    static const UIQuad a = MakeUIQuad(0, 0, 10, 10), b = MakeUIQuad(20, 0, 10, 10);
    const PassCase cases[] = {
        {"empty frame", [](Renderer&) {}, Stats(0, 0, 0, 0, 0, 0, 0, 0)},
        {"opaque meshes, one outlined, one with a shadow",
         [](Renderer& r) {
             r.DrawMesh(box, At(0, 0, 5), Opaque());
             r.DrawMesh(box, At(1, 0, 5), Outlined());
             // The shadow is counted besides the mesh itself: three opaque draws and one shadow,
             // not four opaque draws.
             r.DrawMesh(box, At(2, 0, 5), Opaque(), MeshDrawOptions{0.6f});
         },
         Stats(3, 1, 1, 0, 0, 0, 0, 0)},
        {"alpha below one is transparent and drops the outline",
         [](Renderer& r) {
             r.DrawMesh(box, At(0, 0, 5), Transparent());
             // An alpha of 0.99 is already enough to leave the opaque pass. The outline goes, but
             // the shadow asked for in the options is still counted.
             r.DrawMesh(box, At(0, 0, 6), Outlined(0.99f), MeshDrawOptions{0.5f});
         },
         Stats(0, 0, 1, 2, 0, 0, 0, 0)},
        {"outline switched off below one half",
         [](Renderer& r) {
             Material m;
             // A value of exactly 0.5 gives no outline, while the 1.0 set by Outlined gives one.
             m.SetFloat("_UseOutLine", 0.5f);
             r.DrawMesh(box, At(0, 0, 5), m);
         },
         Stats(1, 0, 0, 0, 0, 0, 0, 0)},
        {"world quads join the transparent pass",
         [](Renderer& r) {
             // A world quad is counted twice over, in transparent and in worldQuads, so two quads
             // give 2 and 2. A default quad without a texture counts as well.
             r.DrawWorldQuad(WorldQuad{});
             r.DrawWorldQuad(QuadAt(At(0, 1, 4), &icon));
         },
         Stats(0, 0, 0, 2, 2, 0, 0, 0)},
        {"UI neighbours with one texture and scissor share a batch",
         [](Renderer& r) {
             // Seven draws make five batches: the first two, the next two under the 100 x 100
             // scissor, then the 50 x 100 scissor, the untextured draw and the last one. The last
             // has the same state as the first pair but is not merged with it, since UI draws must
             // keep their submission order to overlap correctly.
             r.DrawUI(a.vertices, a.indices, &atlas);
             r.DrawUI(b.vertices, b.indices, &atlas);
             r.DrawUI(a.vertices, a.indices, &atlas, ScissorRect{0, 0, 100, 100});
             r.DrawUI(b.vertices, b.indices, &atlas, ScissorRect{0, 0, 100, 100});
             r.DrawUI(a.vertices, a.indices, &atlas, ScissorRect{0, 0, 50, 100});
             r.DrawUI(b.vertices, b.indices);
             r.DrawUI(a.vertices, a.indices, &atlas);
         },
         Stats(0, 0, 0, 0, 0, 7, 5, 0)},
        {"empty UI draws are ignored, a fully clipped one draws nothing",
         [](Renderer& r) {
             // A draw with no vertices and indices is not counted at all. The zero-width scissor
             // is different: its draw counts in ui but makes no batch, hence 1 and 0, and neither
             // is a rejection.
             r.DrawUI({}, {});
             r.DrawUI(a.vertices, a.indices, nullptr, ScissorRect{0, 0, 0, 10});
         },
         Stats(0, 0, 0, 0, 0, 1, 0, 0)},
    };
    for (const PassCase& c : cases) {
        SCOPED_TRACE(c.name);
        // A new renderer for each case starts with empty counts and an empty cache.
        NullRenderer renderer;
        renderer.BeginFrame(Frame());
        c.submit(renderer);
        renderer.EndFrame();
        ExpectPassCounts(renderer.LastFrameStats(), c.expected);
    }
}

// How the front end groups a frame for instanced drawing, and the draw calls that leaves.
struct BatchCase {
    const char* name;
    std::function<void(Renderer&)> submit;
    // The inner lists hold indices in submission order; the order of the outer list does not
    // matter, because the test sorts both sides before comparing.
    std::vector<std::vector<std::uint32_t>> opaque;  // submission indices of each opaque batch
    // Unlike the opaque groups, these lengths are compared in order, since the transparent pass
    // has to be drawn from back to front.
    std::vector<std::uint32_t> transparentRuns;      // length of each transparent batch
    // Counts real draws rather than batches: an outlined batch adds a second draw, and all shadows
    // together add one.
    int drawCalls;
};

TEST(NullRenderer, GroupsDrawsThatOneInstancedDrawCanTake) {
    static const Mesh& box = GetPrimitive(PrimitiveShape::Box);
    static const Mesh& sphere = GetPrimitive(PrimitiveShape::Sphere);
    static Texture skin(Image(2, 2, {255, 255, 255, 255}));
    static Texture other(Image(2, 2, {0, 255, 255, 255}));
    // The material refers to the texture it is given, so the textures above have to outlive each
    // frame that uses it.
    auto textured = [](const Texture& t) {
        Material m;
        m.texture = &t;
        return m;
    };
    // Scaling one axis by -1 makes the determinant negative and reverses the winding of the
    // triangles. Such an instance cannot share cull state with an unmirrored one, so it needs a
    // batch of its own.
    const glm::mat4 mirror = glm::scale(At(0, 0, 5), {-1.0f, 1.0f, 1.0f});
    const BatchCase cases[] = {
        {"one mesh and material: one draw whatever the colour, flash or place",
         [](Renderer& r) {
             // Colour and flash differ between these three draws and still leave one batch, so
             // they must travel with each instance and not take part in the grouping key.
             Material red, flashed;
             red.color = {1, 0, 0, 1};
             flashed.SetFloat("_hit", 1.0f);
             r.DrawMesh(box, At(0, 0, 5), red);
             r.DrawMesh(box, At(1, 0, 5), flashed);
             r.DrawMesh(box, At(2, 0, 5), Opaque());
         },
         {{0, 1, 2}},
         {},
         1},
        {"meshes interleaved by submission are grouped, each group in submission order",
         [](Renderer& r) {
             r.DrawMesh(box, At(0, 0, 5), Opaque());
             r.DrawMesh(sphere, At(1, 0, 5), Opaque());
             r.DrawMesh(box, At(2, 0, 5), Opaque());
             r.DrawMesh(sphere, At(3, 0, 5), Opaque());
         },
         {{0, 2}, {1, 3}},
         {},
         2},
        {"a texture, a mirroring matrix or an outline starts a group of its own; outlines draw twice",
         [&](Renderer& r) {
             // Draws 0 and 2 share a mesh, texture and winding. Draw 1 differs by texture, 3 by
             // its mirrored matrix and 4 by its outline, which makes four batches. The outlined
             // batch draws twice, so the total is five.
             r.DrawMesh(box, At(0, 0, 5), textured(skin));
             r.DrawMesh(box, At(1, 0, 5), textured(other));
             r.DrawMesh(box, At(2, 0, 5), textured(skin));
             r.DrawMesh(box, mirror, textured(skin));
             Material outlined = textured(skin);
             outlined.SetFloat("_UseOutLine", 1.0f);
             r.DrawMesh(box, At(3, 0, 5), outlined);
         },
         {{0, 2}, {4}, {3}, {1}},
         {},
         5},
        {"shadows take one draw; transparent neighbours of one kind and key share one, in order",
         [&](Renderer& r) {
             // Both shadows go into one draw, and the eight transparent items form six runs, which
             // makes seven draw calls. The depths fall from 9 to 2, so sorting leaves the
             // submission order as it is.
             r.DrawMesh(box, At(0, 0, 9), Transparent(), MeshDrawOptions{0.5f});
             r.DrawMesh(box, At(0, 0, 8), Transparent(), MeshDrawOptions{0.5f});
             r.DrawMesh(sphere, At(0, 0, 7), Transparent());
             // This box does not join the two boxes at the start, because the sphere lies between
             // them in depth. Merging across it would break the back-to-front order.
             r.DrawMesh(box, At(0, 0, 6), Transparent());
             r.DrawWorldQuad(QuadAt(At(0, 0, 5)));
             r.DrawWorldQuad(QuadAt(At(0, 0, 4)));
             r.DrawWorldQuad(QuadAt(At(0, 0, 3), &skin));
             WorldQuad overlay = QuadAt(At(0, 0, 2), &skin);
             // Same texture as the quad before it, but a different depth test is a different
             // pipeline state, so the run ends here.
             overlay.depthTest = false;
             r.DrawWorldQuad(overlay);
         },
         {},
         {2, 1, 1, 2, 1, 1},
         7},
    };
    for (const BatchCase& c : cases) {
        SCOPED_TRACE(c.name);
        NullRenderer renderer;
        // From the origin looking along +z, a larger z is farther away. The transparent case
        // depends on this for its expected order.
        renderer.SetCamera(Camera::LookingAt({0, 0, 0}, {0, 0, 1}));
        renderer.BeginFrame(Frame());
        c.submit(renderer);
        renderer.EndFrame();
        const FrameQueue& frame = renderer.LastFrame();
        std::vector<std::vector<std::uint32_t>> opaque;
        for (const MeshBatch& batch : frame.opaqueBatches) {
            // A batch is a range in opaqueOrder, whose entries are submission indices. For the
            // interleaved meshes, one batch covers the entries 0, 2 and the other 1, 3.
            opaque.emplace_back(frame.opaqueOrder.begin() + batch.first,
                                frame.opaqueOrder.begin() + batch.first + batch.count);
        }
        // Groups come in a fixed but arbitrary order: compare them as a set.
        std::sort(opaque.begin(), opaque.end());
        // The cases are const, so the expected groups are copied before they are sorted.
        std::vector<std::vector<std::uint32_t>> expected = c.opaque;
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(opaque, expected);
        std::vector<std::uint32_t> runs;
        std::uint32_t covered = 0;
        for (const TransparentBatch& batch : frame.transparentBatches) {
            // Each run has to start where the one before it ended. Lengths 2, 1, 1, 2, 1, 1
            // therefore start at 0, 2, 3, 4, 6 and 7; a gap would lose an item and an overlap
            // would draw one twice.
            EXPECT_EQ(batch.first, covered) << "runs cover the sorted pass in order";
            runs.push_back(batch.count);
            covered += batch.count;
        }
        EXPECT_EQ(runs, c.transparentRuns);
        EXPECT_EQ(renderer.LastFrameStats().drawCalls, c.drawCalls);
    }
}

TEST(NullRenderer, CountsStartAfreshEachFrame) {
    NullRenderer renderer;
    renderer.BeginFrame(Frame());
    for (int i = 0; i < 4; ++i)
        renderer.DrawMesh(GetPrimitive(PrimitiveShape::Sphere), At(0, 0, 5), Opaque());
    renderer.EndFrame();
    renderer.BeginFrame(Frame());
    renderer.DrawMesh(GetPrimitive(PrimitiveShape::Sphere), At(0, 0, 5), Opaque());
    // The second frame already holds one draw here, yet the stats still read 4: they are replaced
    // when the frame ends, not while it is being recorded.
    EXPECT_EQ(renderer.LastFrameStats().opaque, 4) << "during a frame the previous frame's counts stay";
    renderer.EndFrame();
    EXPECT_EQ(renderer.LastFrameStats().opaque, 1);
    EXPECT_TRUE(renderer.LastFrame().shadows.empty());
}

// Covers both misuses of the frame bracket: drawing or ending without an open frame, and opening a
// second frame inside the first. Each throws std::logic_error, unlike bad draw data, which is
// logged and dropped.
TEST(NullRenderer, DrawingOutsideAFrameIsAProgrammingError) {
    NullRenderer renderer;
    Material material;
    UIQuad q = MakeUIQuad(0, 0, 1, 1);
    EXPECT_THROW(renderer.DrawMesh(GetPrimitive(PrimitiveShape::Box), glm::mat4(1.0f), material),
                 std::logic_error);
    EXPECT_THROW(renderer.DrawWorldQuad(WorldQuad{}), std::logic_error);
    EXPECT_THROW(renderer.DrawUI(q.vertices, q.indices), std::logic_error);
    EXPECT_THROW(renderer.EndFrame(), std::logic_error);
    renderer.BeginFrame(Frame());
    EXPECT_THROW(renderer.BeginFrame(Frame()), std::logic_error);
    // The refused second BeginFrame leaves the first frame open, so this EndFrame must succeed and
    // close it.
    renderer.EndFrame();
    EXPECT_FALSE(renderer.InFrame());
}

TEST(NullRenderer, TransparentPassRunsBackToFront) {
    NullRenderer renderer;
    renderer.SetCamera(Camera::LookingAt({0, 5, -10}, {0, 0, 0}));
    renderer.BeginFrame(Frame());
    const Mesh& sphere = GetPrimitive(PrimitiveShape::Sphere);
    renderer.DrawMesh(sphere, At(0, 0, -6), Transparent());  // 0: nearest
    renderer.DrawWorldQuad(QuadAt(At(0, 0, 8)));             // 1: farthest
    renderer.DrawMesh(sphere, At(0, 0, 0), Transparent());   // 2: middle
    WorldQuad canvasBack = QuadAt(At(0, 0, -3)), canvasFront = QuadAt(At(0, 0, -3.5f));
    // The sort point replaces the quad's own position for sorting. Both quads sort as if at z = 3,
    // between the quad at 8 and the sphere at 0; by their own z of -3 and -3.5 they would come
    // after that sphere. Their depths are now equal, so only the submission order, 3 then 4,
    // decides between them.
    canvasBack.sortPoint = canvasFront.sortPoint = glm::vec3(0, 0, 3);  // one canvas: keep its order
    renderer.DrawWorldQuad(canvasBack);                                 // 3
    renderer.DrawWorldQuad(canvasFront);                                // 4
    renderer.EndFrame();

    const auto& order = renderer.LastFrame().transparent;
    ASSERT_EQ(order.size(), 5u);
    const std::uint32_t expected[] = {1, 3, 4, 2, 0};
    for (std::size_t i = 0; i < order.size(); ++i) EXPECT_EQ(order[i].order, expected[i]) << "position " << i;
    // Greater-or-equal is needed because the two canvas quads have the same depth.
    for (std::size_t i = 1; i < order.size(); ++i) EXPECT_GE(order[i - 1].depth, order[i].depth);
}

// Seen from z = -10 the quad at 2 is the farther one and the order would be 1, 0. From z = 10 the
// quad at -2 is 12 units away and the other 8, so 0, 1 shows that sorting waits for the final
// camera.
TEST(NullRenderer, SortsWithTheCameraInEffectAtEndFrame) {
    NullRenderer renderer;
    renderer.SetCamera(Camera::LookingAt({0, 0, -10}, {0, 0, 0}));
    renderer.BeginFrame(Frame());
    renderer.DrawWorldQuad(QuadAt(At(0, 0, -2)));
    renderer.DrawWorldQuad(QuadAt(At(0, 0, 2)));
    // The camera moves round to the other side before the frame ends.
    renderer.SetCamera(Camera::LookingAt({0, 0, 10}, {0, 0, 0}));
    renderer.EndFrame();
    const auto& order = renderer.LastFrame().transparent;
    ASSERT_EQ(order.size(), 2u);
    EXPECT_EQ(order[0].order, 0u);
    EXPECT_EQ(order[1].order, 1u);
}

TEST(NullRenderer, MaterialPropertiesReachTheCommandClamped) {
    NullRenderer renderer;
    renderer.BeginFrame(Frame());
    const float hits[] = {-1.0f, 0.25f, 3.0f};
    for (float hit : hits) {
        Material m;
        m.SetFloat("_hit", hit);
        // Alpha stays at one so that the draws remain in the opaque list read below. The other
        // channels lie outside or inside the range 0 to 1 on purpose: 2, 0.5 and -1 must arrive as
        // 1, 0.5 and 0.
        m.color = {2.0f, 0.5f, -1.0f, 1.0f};
        renderer.DrawMesh(GetPrimitive(PrimitiveShape::Box), At(0, 0, 5), m);
    }
    Material wide = Outlined();
    wide.SetFloat("_OutlineWidth", 6.0f);
    renderer.DrawMesh(GetPrimitive(PrimitiveShape::Box), At(0, 0, 5), wide);
    renderer.EndFrame();
    const auto& opaque = renderer.LastFrame().opaque;
    ASSERT_EQ(opaque.size(), 4u);
    EXPECT_FLOAT_EQ(opaque[0].hit, 0.0f);
    EXPECT_FLOAT_EQ(opaque[1].hit, 0.25f);
    EXPECT_FLOAT_EQ(opaque[2].hit, 1.0f);
    EXPECT_EQ(opaque[0].color, glm::vec4(1.0f, 0.5f, 0.0f, 1.0f));
    // A width of zero stands for no outline; only the fourth draw, made with Outlined, carries a
    // width. Its 6 passes through unchanged, so the width is not clamped to one as the flash is.
    EXPECT_FLOAT_EQ(opaque[0].outlineWidth, 0.0f);
    EXPECT_FLOAT_EQ(opaque[3].outlineWidth, 6.0f);
}

// Each quad numbers its vertices from 0, while the frame keeps all UI vertices in one list. The
// second quad's indices must be raised by the 4 vertices before it, or it would draw the first
// quad again.
TEST(NullRenderer, UIIndicesAreOffsetIntoTheSharedVertexList) {
    NullRenderer renderer;
    renderer.BeginFrame(Frame());
    UIQuad first = MakeUIQuad(0, 0, 10, 10), second = MakeUIQuad(50, 50, 10, 10);
    renderer.DrawUI(first.vertices, first.indices);
    renderer.DrawUI(second.vertices, second.indices);
    renderer.EndFrame();
    const FrameQueue& frame = renderer.LastFrame();
    ASSERT_EQ(frame.uiIndices.size(), 12u);
    ASSERT_EQ(frame.uiBatches.size(), 1u);
    EXPECT_EQ(frame.uiBatches[0].indexCount, 12u);
    // The second quad's first triangle must point at the second quad's vertices.
    EXPECT_EQ(frame.uiVertices[frame.uiIndices[6]].position, glm::vec2(50, 50));
    // Entry 8 is the third index of the second quad: local corner 2 plus the offset 4 gives vertex
    // 6, at (60, 60).
    EXPECT_EQ(frame.uiVertices[frame.uiIndices[8]].position, glm::vec2(60, 60));
}

TEST(NullRenderer, BadUIDrawIsLoggedAndDropped) {
    LogCapture log;
    NullRenderer renderer;
    renderer.BeginFrame(Frame());
    UIQuad q = MakeUIQuad(0, 0, 10, 10);
    // With four vertices the valid indices are 0 to 3, so 4 is the first value out of range.
    std::vector<std::uint32_t> pastTheEnd = {0, 1, 4};
    std::vector<std::uint32_t> ragged = {0, 1};
    renderer.DrawUI(q.vertices, pastTheEnd);
    renderer.DrawUI(q.vertices, ragged);
    // A good draw after two bad ones shows that a rejection drops that draw alone and leaves the
    // frame usable.
    renderer.DrawUI(q.vertices, q.indices);
    renderer.EndFrame();
    EXPECT_TRUE(log.Contains(LogLevel::Error, "index 4 is out of range (4 vertices)"));
    EXPECT_TRUE(log.Contains(LogLevel::Error, "2 indices is not a multiple of 3"));
    EXPECT_EQ(renderer.LastFrameStats().rejected, 2);
    EXPECT_EQ(renderer.LastFrameStats().ui, 1);
    // Six indices are those of the good quad, so nothing from the rejected draws was left in the
    // shared list.
    EXPECT_EQ(renderer.LastFrame().uiIndices.size(), 6u);
}

TEST(NullRenderer, BrokenMeshIsLoggedOncePerVersionAndNotDrawn) {
    LogCapture log;
    NullRenderer renderer;
    Mesh mesh = MakeBox();
    // The index is broken before the first draw, so the renderer never sees a valid version of
    // this mesh.
    mesh.indices[0] = 500;
    for (int frame = 0; frame < 3; ++frame) {
        renderer.BeginFrame(Frame());
        renderer.DrawMesh(mesh, At(0, 0, 5), Opaque(), MeshDrawOptions{1.0f});
        renderer.DrawMesh(mesh, At(0, 0, 5), Opaque());
        renderer.EndFrame();
        EXPECT_EQ(renderer.LastFrameStats().opaque, 0);
        // The first draw asks for a shadow too, and the shadow must be dropped together with its
        // mesh.
        EXPECT_EQ(renderer.LastFrameStats().shadows, 0);
        EXPECT_EQ(renderer.LastFrameStats().rejected, 2);
    }
    // Six draws over three frames were refused and counted, but only the first wrote to the log,
    // so a broken mesh cannot flood it.
    EXPECT_EQ(log.Count(LogLevel::Error), 1);
    EXPECT_TRUE(log.Contains("index 500 is out of range"));

    // Repaired and marked changed, it draws.
    mesh.indices[0] = 0;
    // Editing the indices does not tell the renderer anything by itself. The verdict is kept per
    // mesh version, so MarkChanged is needed before the mesh is checked and uploaded again.
    mesh.MarkChanged();
    renderer.BeginFrame(Frame());
    renderer.DrawMesh(mesh, At(0, 0, 5), Opaque());
    renderer.EndFrame();
    EXPECT_EQ(renderer.LastFrameStats().opaque, 1);
    EXPECT_EQ(renderer.LastFrameStats().meshUploads, 1);
}

TEST(NullRenderer, BrokenTextureIsLoggedOnceAndTheDrawGoesAheadUntextured) {
    LogCapture log;
    NullRenderer renderer;
    Texture texture(Image(4, 4));
    // A 4 x 4 RGBA image needs 64 bytes, so 10 cannot fill it.
    texture.image.rgba.resize(10);  // pixels lost
    Material material;
    material.texture = &texture;
    for (int frame = 0; frame < 2; ++frame) {
        renderer.BeginFrame(Frame());
        renderer.DrawMesh(GetPrimitive(PrimitiveShape::Box), At(0, 0, 5), material);
        renderer.EndFrame();
        ASSERT_EQ(renderer.LastFrame().opaque.size(), 1u);
        // Only the texture is given up: the draw stays in the queue with a null texture, whereas a
        // broken mesh loses the whole draw.
        EXPECT_EQ(renderer.LastFrame().opaque[0].texture, nullptr);
    }
    EXPECT_EQ(log.Count(LogLevel::Error), 1);
    EXPECT_TRUE(log.Contains("drawn untextured: 4x4 image with 10 bytes"));
    EXPECT_EQ(renderer.LastFrameStats().textureUploads, 0);
}

// An alpha texture holds one byte a pixel: the size of an RGBA image is as wrong for it as a quarter of
// that is for an RGBA texture.
TEST(NullRenderer, TexturePixelsMustFitTheirFormat) {
    struct Case {
        const char* what;
        TextureFormat format;
        // A 4 x 4 image has 16 pixels, so 64 bytes fit RGBA and 16 fit alpha. Each size appears
        // once with each format, so too many bytes are refused as well as too few.
        std::size_t bytes;
        bool usable;
    };
    const Case cases[] = {
        {"RGBA, four bytes a pixel", TextureFormat::Rgba8, 64, true},
        {"RGBA, one byte a pixel", TextureFormat::Rgba8, 16, false},
        {"alpha, one byte a pixel", TextureFormat::Alpha8, 16, true},
        {"alpha, four bytes a pixel", TextureFormat::Alpha8, 64, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Created inside the loop, so that the error count of one case does not carry over into
        // the next.
        LogCapture log;
        NullRenderer renderer;
        Texture texture(Image(4, 4));
        texture.format = c.format;
        texture.image.rgba.resize(c.bytes);
        Material material;
        material.texture = &texture;
        renderer.BeginFrame(Frame());
        renderer.DrawMesh(GetPrimitive(PrimitiveShape::Box), At(0, 0, 5), material);
        renderer.EndFrame();
        ASSERT_EQ(renderer.LastFrame().opaque.size(), 1u);
        EXPECT_EQ(renderer.LastFrame().opaque[0].texture != nullptr, c.usable);
        EXPECT_EQ(renderer.LastFrameStats().textureUploads, c.usable ? 1 : 0);
        EXPECT_EQ(log.Count(LogLevel::Error), c.usable ? 0 : 1);
    }
}

TEST(NullRenderer, UploadsOnFirstUseAndAfterAChangeOnly) {
    NullRenderer renderer;
    Mesh mesh = MakeSphere(8, 6);
    Texture texture(Image(2, 2, {1, 2, 3, 255}));
    Material material;
    material.texture = &texture;
    // Records one frame with the given number of draws and returns its mesh and texture uploads,
    // in that order.
    auto frame = [&](int draws) {
        renderer.BeginFrame(Frame());
        for (int i = 0; i < draws; ++i) renderer.DrawMesh(mesh, At(0, 0, 5), material);
        renderer.EndFrame();
        return std::pair(renderer.LastFrameStats().meshUploads, renderer.LastFrameStats().textureUploads);
    };
    // Five draws of one mesh and texture cost one upload each, so repeated use within a frame is
    // recognised too.
    EXPECT_EQ(frame(5), std::pair(1, 1));
    EXPECT_EQ(frame(5), std::pair(0, 0));
    mesh.MarkChanged();
    // Mesh and texture versions are tracked apart: marking one as changed uploads that one and
    // leaves the other cached.
    EXPECT_EQ(frame(1), std::pair(1, 0));
    texture.MarkChanged();
    EXPECT_EQ(frame(1), std::pair(0, 1));
    Mesh copy = mesh;  // a copy is a resource of its own
    renderer.BeginFrame(Frame());
    renderer.DrawMesh(mesh, At(0, 0, 5), material);
    renderer.DrawMesh(copy, At(0, 0, 5), material);
    renderer.EndFrame();
    // The original is still cached, so the single upload belongs to the copy, even though both
    // hold the same data.
    EXPECT_EQ(renderer.LastFrameStats().meshUploads, 1);
}

TEST(NullRenderer, ResourcesUnusedForLongAreEvictedAndUploadedAgain) {
    NullRenderer renderer;
    Mesh idle = MakeBox();
    Mesh busy = MakeBox();
    // Draws the busy mesh in every frame and the idle one on request, and returns the frame's mesh
    // uploads. An upload in a frame without the idle mesh would mean that the busy one had been
    // evicted.
    auto draw = [&](bool withIdle) {
        renderer.BeginFrame(Frame());
        renderer.DrawMesh(busy, At(0, 0, 5), Opaque());
        if (withIdle) renderer.DrawMesh(idle, At(0, 0, 5), Opaque());
        renderer.EndFrame();
        return renderer.LastFrameStats().meshUploads;
    };
    EXPECT_EQ(draw(true), 2);
    for (std::uint64_t i = 0; i < Renderer::kEvictAfterFrames / 2; ++i) ASSERT_EQ(draw(false), 0);
    // This draw also counts as a use, so the idle mesh's age starts again from here.
    EXPECT_EQ(draw(true), 0) << "half the eviction age: still cached";
    // The 64 frames beyond the eviction age give slack, so the test does not depend on the exact
    // frame in which the mesh is dropped. ASSERT stops at the first wrong frame instead of
    // reporting the same failure for each one after it.
    for (std::uint64_t i = 0; i < Renderer::kEvictAfterFrames + 64; ++i) ASSERT_EQ(draw(false), 0);
    EXPECT_EQ(draw(true), 1) << "the idle mesh was evicted; the busy one never was";
}

TEST(NullRenderer, ZeroSizedFrameIsRecordedButNotDrawn) {
    LogCapture log;
    NullRenderer renderer;
    FrameSettings minimised;  // a minimised window reports 0 x 0
    renderer.BeginFrame(minimised);
    renderer.DrawMesh(GetPrimitive(PrimitiveShape::Box), At(0, 0, 5), Opaque());
    renderer.EndFrame();
    // The stats still count the submitted draw although the queue is empty, so callers must not
    // take a nonzero count as proof that something was drawn.
    EXPECT_EQ(renderer.LastFrameStats().opaque, 1);
    EXPECT_TRUE(renderer.LastFrame().opaque.empty());
    // The call fails by returning false and logging an error, not by throwing.
    EXPECT_FALSE(renderer.SaveScreenshot("/nonexistent/never.png"));
    EXPECT_TRUE(log.Contains(LogLevel::Error, "the null renderer has no frame to save"));
}

}  // namespace
}  // namespace engine::render
