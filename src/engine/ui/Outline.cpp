/*
 * Rewrites a finished mesh so that shifted, tinted duplicates of its triangles are indexed ahead
 * of the originals. The setters store a value and mark the Graphic on the same object dirty.
 * ModifyMesh later turns the stored distance into four diagonal offsets, and AddCopiesBehind does
 * the vertex and index work.
 */
#include "engine/ui/Outline.h"

#include <algorithm>

#include "engine/core/GameObject.h"
#include "engine/ui/Graphic.h"

namespace engine::ui {

bool BaseMeshEffect::IsActive() const {
    return enabled() && gameObject() != nullptr && gameObject()->activeInHierarchy();
}

void BaseMeshEffect::SetGraphicDirty() {
    if (gameObject() == nullptr) return;
    if (auto* graphic = gameObject()->GetComponent<Graphic>()) graphic->SetVerticesDirty();
}

void Outline::SetEffectColor(Vector4 color) {
    effectColorValue = color;
    SetGraphicDirty();
}

void Outline::SetEffectDistance(Vector2 distance) {
    effectDistanceValue = distance;
    SetGraphicDirty();
}

void Outline::AddCopiesBehind(VertexHelper& vh, const Vector2* offsets, int copies) const {
    auto& vertices = vh.vertices();
    auto& indices = vh.indices();
    const std::size_t vertexCount = vertices.size();
    if (vertexCount == 0 || copies <= 0) return;
    glm::u8vec4 tint(glm::round(glm::clamp(effectColorValue, 0.0f, 1.0f) * 255.0f));

    // The index list is rebuilt from empty, so the original order is saved first; it is needed
    // once per copy and again at the end.
    std::vector<std::uint32_t> originalIndices = ListPool<std::uint32_t>::Get();
    originalIndices.assign(indices.begin(), indices.end());
    vertices.reserve(vertexCount * static_cast<std::size_t>(copies + 1));
    indices.clear();
    for (int c = 0; c < copies; ++c) {
        // Copies are appended after the original vertices, so each one's indices shift by its
        // start. With 4 vertices, index 2 of the second copy becomes 8 + 2 = 10.
        auto base = static_cast<std::uint32_t>(vertices.size());
        for (std::size_t i = 0; i < vertexCount; ++i) {
            UiVertex v = vertices[i];
            v.position += offsets[c];
            glm::u8vec4 color = tint;
            // The product is computed as int, so it cannot overflow a byte: 128 * 128 / 255 gives
            // 64.
            if (useGraphicAlpha) color.a = static_cast<std::uint8_t>(tint.a * v.color.a / 255);
            v.color = color;
            vertices.push_back(v);
        }
        for (std::uint32_t index : originalIndices) indices.push_back(base + index);
    }
    // The element itself last, so it is drawn over its copies.
    indices.insert(indices.end(), originalIndices.begin(), originalIndices.end());
    ListPool<std::uint32_t>::Release(std::move(originalIndices));
}

void Outline::ModifyMesh(VertexHelper& vh) {
    if (!IsActive()) return;
    const Vector2 d = effectDistanceValue;
    const Vector2 offsets[4] = {{d.x, d.y}, {d.x, -d.y}, {-d.x, d.y}, {-d.x, -d.y}};
    AddCopiesBehind(vh, offsets, 4);
}

}  // namespace engine::ui
