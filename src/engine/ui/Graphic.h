// Graphic: the base of every drawable UI component (Image, Text). It builds its mesh into a pooled
// VertexHelper only when something changed (its own settings, its rect's size, the alpha inherited
// from CanvasGroups, the canvas scale), then lets every BaseMeshEffect on the object edit it. The
// canvas places the mesh on screen. Not a renderer: drawing is the canvas' job.
#pragma once

#include <cstdint>

#include "engine/anim/IColorTarget.h"
#include "engine/core/Component.h"
#include "engine/math/Math.h"
#include "engine/render/Texture.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/VertexHelper.h"

namespace engine::ui {

class Graphic : public Component, public IColorTarget {
  public:
    // Straight-alpha RGBA, 0..1.
    Vector4 color() const { return colorValue; }
    void SetColor(const Vector4& value) override;
    Vector4 GetColor() const override { return colorValue; }
    float alpha() const { return colorValue.a; }
    void SetAlpha(float value);
    // A multiplier on top of color() that widgets use (a pressed button's tint), so the game's own
    // colour stays as it set it.
    Vector4 tint() const { return tintValue; }
    void SetTint(Vector4 value);

    // Hit by UiRaycast.
    bool raycastTarget = true;

    // The RectTransform on the same object; throws std::logic_error when there is none.
    RectTransform& rectTransform() const;

    void SetVerticesDirty() { dirty = true; }
    // Rebuilds when needed and returns the mesh in local rect units. inheritedAlpha is the product
    // of the CanvasGroup alphas above; rasterScale the device pixels per canvas unit.
    const VertexHelper& Rebuild(float inheritedAlpha, float rasterScale);
    const VertexHelper& mesh() const { return vertexHelper; }
    // Rebuilds so far; a steady frame adds none.
    int rebuildCount() const { return rebuilds; }

    // The texture triangles with textureSlot `slot` sample; nullptr: vertex colours only.
    virtual const render::Texture* TextureForSlot(int slot) const {
        (void)slot;
        return nullptr;
    }

  protected:
    Graphic() = default;
    Graphic(const Graphic& other);
    // Fills `vh` (already cleared) for the rect, in the given final colour (alpha included).
    virtual void OnPopulateMesh(VertexHelper& vh, const Rect& rect, glm::u8vec4 color) = 0;
    // Device pixels per canvas unit of the current rebuild.
    float rasterScale() const { return currentRasterScale; }
    void OnEnable() override { dirty = true; }

  private:
    Vector4 colorValue{1.0f};
    Vector4 tintValue{1.0f};
    VertexHelper vertexHelper;
    bool dirty = true;
    Vector2 builtSize{-1.0f};
    float builtAlpha = -1.0f;
    float currentRasterScale = 1.0f;
    int rebuilds = 0;
};

}  // namespace engine::ui
