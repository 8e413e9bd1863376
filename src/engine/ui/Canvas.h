// Canvas: the root of a UI tree. A screen canvas lays its tree over the window, scaled from a
// 1080x1920 portrait reference; a world canvas is drawn in the 3D scene at its Transform (life bars
// over fighters): its rect in canvas units times the object's world scale is its world size.
// UiSystem draws and hit-tests canvases; this class holds their settings and the screen scaling.
#pragma once

#include "engine/core/Component.h"
#include "engine/math/Math.h"

namespace engine::ui {

enum class RenderMode { ScreenSpaceOverlay, WorldSpace };

class Canvas final : public Component {
    MUSTER_COMPONENT(Canvas)

  public:
    RenderMode renderMode = RenderMode::ScreenSpaceOverlay;
    // Among screen canvases: higher draws later (on top); equal keeps scene order.
    int sortingOrder = 0;
    Vector2 referenceResolution{1080.0f, 1920.0f};
    // 0 matches the width, 1 the height, between blends the two (in log space).
    float match = 0.5f;

    // Canvas units to window pixels for this window size. In a landscape window the portrait
    // reference is scaled down further until it fits entirely.
    static float ScaleFactorFor(Vector2 screenSize, Vector2 reference, float match);
    // The factor of the last layout pass.
    float scaleFactor() const { return scale; }

    // Sizes and places the canvas' RectTransform over the screen (screen canvases).
    void FitScreen(Vector2 screenSize);

  private:
    float scale = 1.0f;
};

}  // namespace engine::ui
