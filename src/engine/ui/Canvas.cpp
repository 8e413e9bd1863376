/*
 * Works out how many window pixels one canvas unit covers and applies that to the canvas' object.
 * FitScreen divides the window by the factor to size the rect and scales the transform by the same
 * factor, so the two cancel and the rect spans the window. Values that are already right are not
 * set again.
 */
#include "engine/ui/Canvas.h"

#include <algorithm>
#include <cmath>

#include "engine/core/GameObject.h"
#include "engine/ui/RectTransform.h"

namespace engine::ui {

float Canvas::ScaleFactorFor(Vector2 screen, Vector2 reference, float match) {
    if (screen.x <= 0.0f || screen.y <= 0.0f || reference.x <= 0.0f || reference.y <= 0.0f) return 1.0f;
    float t = std::clamp(match, 0.0f, 1.0f);
    float logWidth = std::log2(screen.x / reference.x);
    float logHeight = std::log2(screen.y / reference.y);
    float factor = std::exp2(logWidth + (logHeight - logWidth) * t);
    // For a 1920x1080 window, the default reference and match 0.5, the logs cancel to a factor of
    // 1; the height ratio then lowers it to 0.5625.
    if (screen.x > screen.y) factor = std::min({factor, screen.x / reference.x, screen.y / reference.y});
    return factor;
}

void Canvas::FitScreen(Vector2 screenSize) {
    scale = ScaleFactorFor(screenSize, referenceResolution, match);
    GameObject* object = gameObject();
    RectTransform* rect = object->GetComponent<RectTransform>();
    if (rect == nullptr) rect = object->AddComponent<RectTransform>();
    if (rect->pivot() != Vector2(0.5f)) rect->SetPivot(Vector2(0.5f));
    Vector2 size = screenSize / scale;
    if (rect->sizeDelta() != size) rect->SetSizeDelta(size);
    Transform& t = object->transform();
    Vector3 position(screenSize * 0.5f, 0.0f);
    if (t.localPosition() != position) t.SetLocalPosition(position);
    if (t.localScale() != Vector3(scale, scale, 1.0f)) t.SetLocalScale(Vector3(scale, scale, 1.0f));
    if (t.localEulerAngles() != Vector3(0.0f)) t.SetLocalEulerAngles(Vector3(0.0f));
}

}  // namespace engine::ui
