// UiSystem: the frame work of every canvas: the layout pass (screen fitting, rect placement, layout
// groups), drawing (screen canvases over everything in hierarchy order, world canvases in the 3D
// transparent pass) and the UI hit test the event system asks first. Canvases are found in the
// loaded scenes each pass, so there is nothing to register. Main thread only.
#pragma once

#include <optional>
#include <vector>

#include "engine/math/Math.h"
#include "engine/render/RenderTypes.h"

namespace engine {
class GameObject;
}
namespace engine::render {
class Renderer;
}

namespace engine::ui {

class Canvas;
class Graphic;

// One graphic in draw order, with what its ancestors say about it.
struct UiDrawItem {
    Graphic* graphic = nullptr;
    Canvas* canvas = nullptr;
    float alpha = 1.0f;                          // product of the CanvasGroup alphas above
    bool blocksRaycasts = true;                  // no CanvasGroup above turns hits off
    bool interactable = true;                    // no CanvasGroup above turns interaction off
    std::optional<render::ScissorRect> scissor;  // from RectMasks above (screen pixels)
};

class UiSystem {
  public:
    // Window pixels; the render submitter sets it each frame, tests set it directly.
    static void SetScreenSize(Vector2 size);
    static Vector2 ScreenSize();

    // Root canvases (those without a canvas above) that are active: screen canvases by sortingOrder
    // then scene order, world canvases after them in scene order.
    static std::vector<Canvas*> Canvases();
    // Fits screen canvases to the screen, places every rect and runs the layout groups, parents first.
    static void UpdateLayout();
    // The graphics of one canvas in draw order (depth-first, sibling order, components in order).
    static void CollectGraphics(Canvas& canvas, std::vector<UiDrawItem>& out);

    static void DrawScreenCanvases(render::Renderer& renderer);
    static void DrawWorldCanvases(render::Renderer& renderer);

    // Adds the two render submitters (screen at kOrderScreenUI, world at kOrderEffects); idempotent.
    static void Install();
    static void Uninstall();
};

// The topmost graphic (drawn last) under a screen point (pixels, bottom-left origin): a raycast
// target on an active object of an active screen canvas, under no CanvasGroup that blocks hits and
// inside every RectMask above it. nullptr when none.
Graphic* UiRaycast(Vector2 screenPoint);
// Every such graphic, topmost first.
std::vector<Graphic*> UiRaycastAll(Vector2 screenPoint);

// True when no CanvasGroup on `object` or above it turns interaction off.
bool GroupsAllowInteraction(const GameObject& object);

}  // namespace engine::ui
