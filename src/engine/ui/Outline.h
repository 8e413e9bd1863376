// Outline: a mesh effect that draws four copies of the graphic's triangles behind it, offset by
// (±effectDistance.x, ±effectDistance.y) and tinted with effectColor: a thick edge around text and
// icons. Derived effects reuse effectColor/effectDistance and the helper that appends a copy.
#pragma once

#include "engine/ui/BaseMeshEffect.h"

namespace engine::ui {

class Outline : public BaseMeshEffect {
    MUSTER_COMPONENT(Outline)

  public:
    Vector4 effectColor() const { return effectColorValue; }
    void SetEffectColor(Vector4 color);
    Vector2 effectDistance() const { return effectDistanceValue; }
    void SetEffectDistance(Vector2 distance);
    // The copies take the colour's alpha times each vertex's own alpha.
    bool useGraphicAlpha = true;

    void ModifyMesh(VertexHelper& vh) override;

  protected:
    // Draws `copies` offset copies of the current mesh behind it; each offset is added to every vertex
    // of its copy, which is tinted with effectColor. Scratch lists come from ListPool.
    void AddCopiesBehind(VertexHelper& vh, const Vector2* offsets, int copies) const;

  private:
    Vector4 effectColorValue{0.0f, 0.0f, 0.0f, 0.5f};
    Vector2 effectDistanceValue{1.0f, -1.0f};
};

}  // namespace engine::ui
