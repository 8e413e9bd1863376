/*
 * Gathers the root canvases, lays out their object trees, flattens each tree into draw items and
 * turns those into UI draw calls or world quads. A draw item carries the alpha, clip rectangle and
 * hit flags gathered on the way down from the canvas, so drawing and hit testing work from the
 * same list: drawing reads it forwards, the hit test backwards. Layout has to run before items are
 * gathered, because clip rectangles and hit tests read the placed rects. The scratch lists, screen
 * size and submitter ids live in one static state that the passes share.
 */
#include "engine/ui/UiSystem.h"

#include <algorithm>
#include <cmath>
#include <unordered_set>

#include <glm/gtc/matrix_transform.hpp>

#include "engine/core/GameObject.h"
#include "engine/core/HierarchyVersion.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/core/SceneManager.h"
#include "engine/render/RenderSystem.h"
#include "engine/render/Renderer.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/LayoutGroup.h"
#include "engine/ui/RectTransform.h"

namespace engine::ui {
namespace {

// The bottom-left and top-right vertices of one rectangle of a mesh.
struct QuadCorners {
    // Both point into the vertex list of the mesh being drawn, so they hold only until that list
    // changes.
    const UiVertex* bl = nullptr;
    const UiVertex* tr = nullptr;
};

struct SystemState {
    Vector2 screenSize{1080.0f, 1920.0f};
    // 0 means not installed; both ids are set and cleared together.
    int screenSubmitter = 0;
    int worldSubmitter = 0;
    // Scratch for the draw passes: refilled per canvas, per graphic or per texture run, so nothing
    // in these lists may be relied on across those steps.
    std::vector<UiDrawItem> items;
    std::vector<render::UIVertex> vertices;
    std::vector<std::uint32_t> indices;
    // Graphics already warned about; the pointers serve only as keys and are not followed.
    std::unordered_set<const Graphic*> reportedNotQuads;
    std::vector<QuadCorners> worldCorners;
    // Canvas lists of the frame passes, kept so that a steady frame allocates none.
    std::vector<Canvas*> layoutCanvases, drawCanvases, worldOnes;
};

// Built on first call, so it does not depend on the order in which other files' statics are
// initialised.
SystemState& State() {
    static SystemState state;
    return state;
}

// Parent before child: the object's own rect is applied, then its layout groups run, and only then
// are the children visited, so a child's ApplyLayout comes after the groups above it. An inactive
// object ends the walk for its whole subtree.
void LayoutTree(GameObject& object) {
    if (!object.activeInHierarchy()) return;
    if (auto* rect = object.GetComponent<RectTransform>()) rect->ApplyLayout();
    for (LayoutGroup* group : object.GetComponents<LayoutGroup>())
        if (group->enabled()) group->SetLayout();
    for (int i = 0; i < object.childCount(); ++i) LayoutTree(*object.GetChild(i));
}

// No outer rectangle means unclipped, so the inner one is returned as it is. Outer {0, 0, 100,
// 100} with inner {80, 50, 60, 80} gives x 80..100 and y 50..100, that is {80, 50, 20, 50}.
// Rectangles that do not meet give a size of 0 rather than a negative one, and the result stays
// set, since an empty optional would lift the clipping.
std::optional<render::ScissorRect> Intersect(const std::optional<render::ScissorRect>& outer,
                                             const render::ScissorRect& inner) {
    if (!outer) return inner;
    int x0 = std::max(outer->x, inner.x), y0 = std::max(outer->y, inner.y);
    int x1 = std::min(outer->x + outer->width, inner.x + inner.width);
    int y1 = std::min(outer->y + outer->height, inner.y + inner.height);
    return render::ScissorRect{x0, y0, std::max(0, x1 - x0), std::max(0, y1 - y0)};
}

// `state` is taken by value: what this object adds reaches its own graphics and its descendants,
// and never leaks to siblings.
void Collect(GameObject& object, Canvas& canvas, UiDrawItem state, std::vector<UiDrawItem>& out) {
    if (!object.activeInHierarchy()) return;
    // Walked every frame over every canvas object: the components are read in place, not copied into
    // a list per object.
    const int components = object.componentCount();
    // Groups are applied in a pass of their own before any graphic is emitted, so a group also
    // covers graphics that come before it on the same object. Alphas multiply (0.5 under 0.5 gives
    // 0.25), while the two flags can only go from true to false on the way down.
    for (int i = 0; i < components; ++i) {
        auto* group = detail::ComponentAs<CanvasGroup>(object.GetComponentAt(i));
        if (group == nullptr || !group->enabled()) continue;
        state.alpha *= group->alpha;
        state.blocksRaycasts = state.blocksRaycasts && group->blocksRaycasts;
        state.interactable = state.interactable && group->interactable;
    }
    auto* mask = object.GetComponent<RectMask>();
    auto* rect = object.GetComponent<RectTransform>();
    if (mask != nullptr && mask->enabled() && rect != nullptr) {
        auto corners = rect->GetWorldCorners();
        // The clip is the axis-aligned box around the four corners, so a rotated mask clips to its
        // bounds and not to its tilted shape.
        float x0 = corners[0].x, y0 = corners[0].y, x1 = corners[0].x, y1 = corners[0].y;
        for (const Vector3& c : corners) {
            x0 = std::min(x0, c.x), y0 = std::min(y0, c.y), x1 = std::max(x1, c.x), y1 = std::max(y1, c.y);
        }
        // Rounded outwards so that partly covered pixels stay inside: x from 10.4 to 20.2 becomes
        // x = 10, width = 21 - 10 = 11.
        render::ScissorRect r{static_cast<int>(std::floor(x0)), static_cast<int>(std::floor(y0)), 0, 0};
        r.width = static_cast<int>(std::ceil(x1)) - r.x;
        r.height = static_cast<int>(std::ceil(y1)) - r.y;
        state.scissor = Intersect(state.scissor, r);
    }
    // Graphics need a RectTransform to be listed; without one the object is passed over but its
    // children are still visited.
    if (rect != nullptr) {
        for (int i = 0; i < components; ++i) {
            auto* graphic = detail::ComponentAs<Graphic>(object.GetComponentAt(i));
            if (graphic == nullptr || !graphic->enabled()) continue;
            UiDrawItem item = state;
            item.graphic = graphic;
            item.canvas = &canvas;
            out.push_back(item);
        }
    }
    // Children follow their parent in the list, so they are drawn over it and hit before it.
    for (int i = 0; i < object.childCount(); ++i) Collect(*object.GetChild(i), canvas, state, out);
}

bool InScissor(const std::optional<render::ScissorRect>& scissor, Vector2 p) {
    if (!scissor) return true;
    return p.x >= static_cast<float>(scissor->x) && p.y >= static_cast<float>(scissor->y) &&
           p.x <= static_cast<float>(scissor->x + scissor->width) &&
           p.y <= static_cast<float>(scissor->y + scissor->height);
}

}  // namespace

void UiSystem::SetScreenSize(Vector2 size) {
    State().screenSize = size;
}
Vector2 UiSystem::ScreenSize() {
    return State().screenSize;
}

namespace {

// The root canvases in drawing order into `out` (emptied first), without allocating once the lists
// have grown to the scene's canvas count.
void CollectCanvases(std::vector<Canvas*>& out) {
    // The canvases of the loaded scenes in hierarchy order, walked for only after the hierarchy changed.
    static LiveComponents<Canvas> live;
    std::vector<Canvas*>& world = State().worldOnes;
    out.clear();
    world.clear();
    for (const Ref<Canvas>& ref : live.Get()) {
        Canvas* canvas = ref.Get();
        // The live list follows the hierarchy, so enabled and active state are checked on every
        // call.
        if (canvas == nullptr || !canvas->enabled() || !canvas->gameObject()->activeInHierarchy()) continue;
        GameObject* parent = canvas->gameObject()->parent();
        // A nested canvas is left out because the walk from its root already reaches its graphics;
        // listing it too would draw them twice. The search starts at the parent so that the canvas
        // does not find itself.
        if (parent != nullptr && parent->GetComponentInParent<Canvas>() != nullptr) continue;
        (canvas->renderMode == RenderMode::WorldSpace ? world : out).push_back(canvas);
    }
    // Stable by sorting order; an insertion sort, since std::stable_sort takes a buffer and there are
    // only a few screen canvases.
    for (std::size_t i = 1; i < out.size(); ++i) {
        // The comparison is strict, which keeps equal orders in hierarchy order: with 5, 1, 5 the
        // 1 moves to the front, and the second 5 stays behind the first because 5 > 5 is false.
        Canvas* moving = out[i];
        std::size_t j = i;
        for (; j > 0 && out[j - 1]->sortingOrder > moving->sortingOrder; --j) out[j] = out[j - 1];
        out[j] = moving;
    }
    out.insert(out.end(), world.begin(), world.end());
}

void LayoutCanvases(const std::vector<Canvas*>& canvases) {
    for (Canvas* canvas : canvases) {
        // The canvas must have its screen size before the walk, as the rects below are placed from
        // it.
        if (canvas->renderMode == RenderMode::ScreenSpaceOverlay) canvas->FitScreen(State().screenSize);
        LayoutTree(*canvas->gameObject());
    }
}

}  // namespace

std::vector<Canvas*> UiSystem::Canvases() {
    std::vector<Canvas*> canvases;
    CollectCanvases(canvases);
    return canvases;
}

void UiSystem::UpdateLayout() {
    std::vector<Canvas*>& canvases = State().layoutCanvases;
    CollectCanvases(canvases);
    LayoutCanvases(canvases);
}

// Starts from a default item (alpha 1, no clip, hits allowed) and appends without clearing `out`,
// which lets the hit test gather several canvases into one list.
void UiSystem::CollectGraphics(Canvas& canvas, std::vector<UiDrawItem>& out) {
    Collect(*canvas.gameObject(), canvas, UiDrawItem{}, out);
}

void UiSystem::DrawScreenCanvases(render::Renderer& renderer) {
    SystemState& s = State();
    UpdateLayout();
    CollectCanvases(s.drawCanvases);
    for (Canvas* canvas : s.drawCanvases) {
        if (canvas->renderMode != RenderMode::ScreenSpaceOverlay) continue;
        s.items.clear();
        CollectGraphics(*canvas, s.items);
        for (const UiDrawItem& item : s.items) {
            const VertexHelper& mesh = item.graphic->Rebuild(item.alpha, canvas->scaleFactor());
            const auto& source = mesh.vertices();
            const auto& sourceIndices = mesh.indices();
            if (sourceIndices.empty()) continue;
            const Matrix4x4& m = item.graphic->gameObject()->transform().localToWorldMatrix();
            s.vertices.clear();
            for (const UiVertex& v : source) {
                // w = 1 makes the matrix's translation count; for a screen canvas the resulting x
                // and y are screen pixels.
                Vector4 p = m * Vector4(v.position, 0.0f, 1.0f);
                s.vertices.push_back({Vector2(p), v.uv, v.color});
            }
            // One call per run of triangles that sample the same texture.
            std::size_t begin = 0;
            // Only neighbouring triangles are joined, since gathering all triangles of a slot
            // would change what paints over what. Triangles with slots 0, 0, 1 give one call with
            // 6 indices and one with 3. The index count must be a multiple of 3.
            while (begin < sourceIndices.size()) {
                std::uint8_t slot = source[sourceIndices[begin]].textureSlot;
                std::size_t end = begin + 3;
                while (end < sourceIndices.size() && source[sourceIndices[end]].textureSlot == slot) end += 3;
                // Each run is sent with the full vertex list, so its indices need no rebasing.
                s.indices.assign(sourceIndices.begin() + static_cast<std::ptrdiff_t>(begin),
                                 sourceIndices.begin() + static_cast<std::ptrdiff_t>(end));
                renderer.DrawUI(s.vertices, s.indices, item.graphic->TextureForSlot(slot), item.scissor);
                begin = end;
            }
        }
    }
}

void UiSystem::DrawWorldCanvases(render::Renderer& renderer) {
    SystemState& s = State();
    CollectCanvases(s.drawCanvases);
    for (Canvas* canvas : s.drawCanvases) {
        if (canvas->renderMode != RenderMode::WorldSpace) continue;
        // Laid out here as well, so this pass does not depend on the screen pass having run first.
        LayoutTree(*canvas->gameObject());
        s.items.clear();
        CollectGraphics(*canvas, s.items);
        // All quads of a canvas share this point, so sorting by it cannot tell them apart.
        const Vector3 sortPoint = canvas->transform().position();
        for (const UiDrawItem& item : s.items) {
            const VertexHelper& mesh = item.graphic->Rebuild(item.alpha, 1.0f);
            const auto& v = mesh.vertices();
            // World canvases are drawn as world quads: every group of four vertices must be an
            // axis-aligned rectangle, in whatever vertex order the mesh built it.
            auto rectangle = [&](std::size_t first, QuadCorners& out) {
                Vector2 lo = v[first].position, hi = v[first].position;
                for (std::size_t k = 1; k < 4; ++k) {
                    lo = glm::min(lo, v[first + k].position);
                    hi = glm::max(hi, v[first + k].position);
                }
                // Cuts are computed in floats: corners agree to a small tolerance, not exactly.
                constexpr float kSame = 1e-3f;
                auto same = [](float a, float b) { return std::abs(a - b) <= kSame; };
                if (same(lo.x, hi.x) ||
                    same(lo.y, hi.y)) {  // empty (a rect not laid out yet): drawn as nothing
                    // With both corners on the same vertex the size comes out as exactly zero,
                    // which the draw loop below skips.
                    out.bl = out.tr = &v[first];
                    return true;
                }
                // One bit per corner: bottom-left 1, bottom-right 2, top-left 4, top-right 8. All
                // four must be set, so a group with two vertices on one corner is rejected even
                // though each vertex lies on a corner.
                int cornerMask = 0;
                for (std::size_t k = 0; k < 4; ++k) {
                    const Vector2 p = v[first + k].position;
                    const bool left = same(p.x, lo.x), right = same(p.x, hi.x), bottom = same(p.y, lo.y),
                               top = same(p.y, hi.y);
                    if (!((left || right) && (bottom || top))) return false;
                    if (left && bottom) out.bl = &v[first + k];
                    if (right && top) out.tr = &v[first + k];
                    cornerMask |= (left ? 1 : 2) << (bottom ? 0 : 2);
                }
                return cornerMask == 0b1111 && out.bl && out.tr;
            };
            bool quads = v.size() % 4 == 0;
            std::vector<QuadCorners>& corners = s.worldCorners;
            corners.assign(v.size() / 4, QuadCorners{});
            for (std::size_t i = 0; quads && i < v.size(); i += 4) quads = rectangle(i, corners[i / 4]);
            if (!quads) {
                // A radial cut is not made of rectangles.
                if (s.reportedNotQuads.insert(item.graphic).second) {
                    Log::Warning("ui: " + item.graphic->gameObject()->Path() +
                                 " on a world canvas is not made of rectangles and is not drawn");
                }
                continue;
            }
            const Matrix4x4& m = item.graphic->gameObject()->transform().localToWorldMatrix();
            // Quads in mesh order: the order of the index list is what puts copies behind.
            for (std::size_t k = 0; k < mesh.indices().size(); k += 6) {
                // Relies on six indices per quad, as AddQuad writes them: the first index of the
                // second quad is 4, and 4 / 4 picks corners[1].
                const QuadCorners& c = corners[mesh.indices()[k] / 4];
                const UiVertex& bl = *c.bl;
                const UiVertex& tr = *c.tr;
                Vector2 size = tr.position - bl.position;
                if (size.x == 0.0f || size.y == 0.0f) continue;
                Vector2 center = (tr.position + bl.position) * 0.5f;
                render::WorldQuad quad;
                // Stretches a unit quad centred on the origin over the rectangle, then applies the
                // object's matrix. Corners (10, 20) and (50, 40) give size (40, 20) and centre
                // (30, 30).
                quad.model = glm::scale(glm::translate(m, Vector3(center, 0.0f)), Vector3(size, 1.0f));
                // A world quad has one colour and one texture, both read from the bottom-left
                // vertex; the division maps 0..255 to 0..1.
                quad.color = Vector4(bl.color) / 255.0f;
                quad.texture = item.graphic->TextureForSlot(bl.textureSlot);
                quad.uvRect = Vector4(bl.uv, tr.uv);
                quad.sortPoint = sortPoint;
                renderer.DrawWorldQuad(quad);
            }
        }
    }
}

void UiSystem::Install() {
    SystemState& s = State();
    if (s.screenSubmitter != 0 && render::RenderSystem::HasSubmitter(s.screenSubmitter)) return;
    Uninstall();  // a reset of the render system dropped one or both
    // The screen size is stored before drawing because the layout inside DrawScreenCanvases fits
    // the canvases to it.
    s.screenSubmitter = render::RenderSystem::AddSubmitter(render::RenderSystem::kOrderScreenUI,
                                                           [](render::FrameContext& frame) {
                                                               SetScreenSize(Vector2(frame.screenSize));
                                                               DrawScreenCanvases(frame.renderer);
                                                           });
    s.worldSubmitter = render::RenderSystem::AddSubmitter(
        render::RenderSystem::kOrderEffects,
        [](render::FrameContext& frame) { DrawWorldCanvases(frame.renderer); });
}

void UiSystem::Uninstall() {
    SystemState& s = State();
    if (s.screenSubmitter == 0) return;
    render::RenderSystem::RemoveSubmitter(s.screenSubmitter);
    render::RenderSystem::RemoveSubmitter(s.worldSubmitter);
    s.screenSubmitter = s.worldSubmitter = 0;
}

// Lays out first, so hits match the current rects even when nothing has been drawn yet.
// `interactable` is not looked at here: a graphic in a non-interactable group is still hit, and
// GroupsAllowInteraction answers that question separately.
std::vector<Graphic*> UiRaycastAll(Vector2 point) {
    UiSystem::UpdateLayout();
    std::vector<Graphic*> hits;
    std::vector<UiDrawItem> items;
    for (Canvas* canvas : UiSystem::Canvases()) {
        if (canvas->renderMode != RenderMode::ScreenSpaceOverlay) continue;
        UiSystem::CollectGraphics(*canvas, items);
    }
    // Items are in draw order across all screen canvases, so walking backwards yields the topmost
    // graphic first.
    for (auto it = items.rbegin(); it != items.rend(); ++it) {
        Graphic* g = it->graphic;
        if (!g->raycastTarget || !it->blocksRaycasts || !InScissor(it->scissor, point)) continue;
        if (g->rectTransform().ContainsWorldPoint(point)) hits.push_back(g);
    }
    return hits;
}

Graphic* UiRaycast(Vector2 point) {
    auto hits = UiRaycastAll(point);
    return hits.empty() ? nullptr : hits.front();
}

// Climbs to the scene root, past the canvas, so groups above the canvas count here too, while
// CollectGraphics starts at the canvas object.
bool GroupsAllowInteraction(const GameObject& object) {
    for (const GameObject* o = &object; o != nullptr; o = o->parent()) {
        for (CanvasGroup* group : o->GetComponents<CanvasGroup>())
            if (group->enabled() && !group->interactable) return false;
    }
    return true;
}

}  // namespace engine::ui
