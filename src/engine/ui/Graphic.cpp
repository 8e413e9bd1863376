/*
 * Caches a mesh behind a dirty flag: the setters only mark it, and the next Rebuild does the work.
 * Rebuild has the subclass fill the cleared vertexHelper, then passes it through the active
 * effects in component order, each editing the previous one's result. Callers get a reference to
 * that member, so a later rebuild changes what they hold.
 */
#include "engine/ui/Graphic.h"

#include <stdexcept>
#include <string>

#include "engine/core/GameObject.h"
#include "engine/ui/BaseMeshEffect.h"

namespace engine::ui {

// Mesh and build record keep their defaults, so a copy starts dirty and builds its own.
Graphic::Graphic(const Graphic& other)
    : Component(other),
      raycastTarget(other.raycastTarget),
      colorValue(other.colorValue),
      tintValue(other.tintValue) {}

void Graphic::SetColor(const Vector4& value) {
    if (value == colorValue) return;
    colorValue = value;
    dirty = true;
}

void Graphic::SetAlpha(float value) {
    SetColor(Vector4(Vector3(colorValue), value));
}

void Graphic::SetTint(Vector4 value) {
    if (value == tintValue) return;
    tintValue = value;
    dirty = true;
}

RectTransform& Graphic::rectTransform() const {
    auto* rect = gameObject() != nullptr ? gameObject()->GetComponent<RectTransform>() : nullptr;
    if (rect == nullptr) {
        throw std::logic_error(std::string(TypeName()) + " needs a RectTransform on its object" +
                               (gameObject() != nullptr ? " (" + gameObject()->Path() + ")" : std::string()));
    }
    return *rect;
}

const VertexHelper& Graphic::Rebuild(float inheritedAlpha, float scale) {
    Rect r = rectTransform().rect();
    if (!dirty && r.size() == builtSize && inheritedAlpha == builtAlpha && scale == currentRasterScale)
        return vertexHelper;
    // Cleared before the mesh is filled, so a dirty mark set during filling or by an effect
    // survives to the next call.
    dirty = false;
    builtSize = r.size();
    builtAlpha = inheritedAlpha;
    currentRasterScale = scale > 0.0f ? scale : 1.0f;
    ++rebuilds;

    Vector4 c = glm::clamp(colorValue * tintValue, 0.0f, 1.0f);
    // Clamping keeps the byte conversion within 255: alpha 0.5 under an inherited 0.5 gives 0.25,
    // stored as 64.
    c.a *= glm::clamp(inheritedAlpha, 0.0f, 1.0f);
    vertexHelper.Clear();
    OnPopulateMesh(vertexHelper, r, glm::u8vec4(glm::round(c * 255.0f)));
    // Read in place, not through a list of the effects: a life bar rebuilds on every hit.
    const GameObject& object = *gameObject();
    for (int i = 0; i < object.componentCount(); ++i) {
        auto* effect = detail::ComponentAs<BaseMeshEffect>(object.GetComponentAt(i));
        if (effect != nullptr && effect->IsActive()) effect->ModifyMesh(vertexHelper);
    }
    return vertexHelper;
}

}  // namespace engine::ui
