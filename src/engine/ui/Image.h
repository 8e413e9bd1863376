// Image: a UI rectangle in a colour, optionally showing a sprite; without a sprite and with a corner
// radius it is a procedural rounded rectangle (nine slices over a shared anti-aliased corner picture).
// A fill method cuts the geometry exactly at fillAmount: horizontally, vertically or radially around
// the centre (progress bars, life bars, countdown rings). Not a nine-sliced sprite or a tiled one.
#pragma once

#include <memory>
#include <vector>

#include "engine/ui/Graphic.h"
#include "engine/ui/UiSprite.h"

namespace engine::ui {

enum class FillMethod { None, Horizontal, Vertical, Radial360 };

class Image : public Graphic {
    MUSTER_COMPONENT(Image)

  public:
    // Fill origins: Horizontal 0 left, 1 right; Vertical 0 bottom, 1 top;
    // Radial360 0 bottom, 1 right, 2 top, 3 left (where the filled arc starts).
    enum Origin { OriginLeft = 0, OriginRight = 1, OriginBottom = 0, OriginTop = 1 };
    enum RadialOrigin { RadialBottom = 0, RadialRight = 1, RadialTop = 2, RadialLeft = 3 };

    const std::shared_ptr<const UiSprite>& sprite() const { return spriteValue; }
    void SetSprite(std::shared_ptr<const UiSprite> value);
    // Shown instead of sprite() while set.
    const std::shared_ptr<const UiSprite>& overrideSprite() const { return overrideValue; }
    void SetOverrideSprite(std::shared_ptr<const UiSprite> value);
    const UiSprite* activeSprite() const { return overrideValue ? overrideValue.get() : spriteValue.get(); }

    float cornerRadius() const { return radius; }
    void SetCornerRadius(float value);
    FillMethod fillMethod() const { return method; }
    void SetFillMethod(FillMethod value);
    float fillAmount() const { return amount; }
    // Clamped to 0..1.
    void SetFillAmount(float value);
    int fillOrigin() const { return origin; }
    void SetFillOrigin(int value);
    bool fillClockwise() const { return clockwise; }
    void SetFillClockwise(bool value);
    bool preserveAspect() const { return keepAspect; }
    void SetPreserveAspect(bool value);

    const render::Texture* TextureForSlot(int slot) const override;

  protected:
    void OnPopulateMesh(VertexHelper& vh, const Rect& rect, glm::u8vec4 color) override;

  private:
    std::shared_ptr<const UiSprite> spriteValue;
    std::shared_ptr<const UiSprite> overrideValue;
    float radius = 0.0f;
    FillMethod method = FillMethod::None;
    float amount = 1.0f;
    int origin = 0;
    bool clockwise = true;
    bool keepAspect = false;
};

}  // namespace engine::ui
