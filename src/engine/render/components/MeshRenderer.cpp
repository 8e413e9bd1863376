#include "engine/render/components/MeshRenderer.h"

#include <algorithm>
#include <cmath>
#include <unordered_map>

#include "engine/assets/Assets.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"

namespace engine {
namespace {

// Renderers showing the same picture share one texture while any of them lives.
std::shared_ptr<const render::Texture> TextureForSprite(const std::string& path) {
    // Weak pointers let a picture go with its last user; a later request finds the expired entry
    // and loads it again.
    static std::unordered_map<std::string, std::weak_ptr<const render::Texture>> cache;
    if (auto cached = cache[path].lock()) return cached;
    // The exact path is probed in the built-in resources, then in the package, before the last
    // attempt below.
    std::shared_ptr<Sprite> sprite = Assets::ReadBuiltin(path) ? Assets::LoadBuiltin<Sprite>(path) : nullptr;
    if (!sprite && Assets::IsPackageMounted() && Assets::ReadPackage(path))
        sprite = Assets::LoadFromPackage<Sprite>(path);
    if (!sprite) sprite = Assets::LoadBuiltin<Sprite>(path);  // tries the extensions too
    if (!sprite || sprite->width <= 0 || sprite->height <= 0) return nullptr;
    render::Image image;
    image.width = sprite->width;
    image.height = sprite->height;
    image.rgba = sprite->rgba;
    auto made = std::make_shared<const render::Texture>(std::move(image));
    cache[path] = made;
    return made;
}

}  // namespace

void MeshRenderer::SetShape(render::PrimitiveShape shape) {
    shapeValue = shape;
    // An own mesh takes precedence in mesh(), so it must go or the new shape would not show.
    ownMesh.reset();
}

const render::Mesh& MeshRenderer::mesh() const {
    return ownMesh ? *ownMesh : render::GetPrimitive(shapeValue, drawnDetailValue);
}

MeshRenderer::DetailView MeshRenderer::DetailView::For(const glm::mat4& viewProjection,
                                                       const glm::vec2& screenSize) {
    // Rows of the matrix: the fourth gives clip w, the first two (times half the screen) give pixels per
    // unit at w 1. The view is a rotation, so each row's length is the projection's own scale.
    DetailView view;
    view.depthRow =
        glm::vec4(viewProjection[0][3], viewProjection[1][3], viewProjection[2][3], viewProjection[3][3]);
    const glm::vec3 across(viewProjection[0][0], viewProjection[1][0], viewProjection[2][0]);
    const glm::vec3 up(viewProjection[0][1], viewProjection[1][1], viewProjection[2][1]);
    view.pixelsPerUnit =
        std::max(glm::length(across) * 0.5f * screenSize.x, glm::length(up) * 0.5f * screenSize.y);
    return view;
}

void MeshRenderer::ChooseDetail(const DetailView& view) {
    using render::PrimitiveShape;
    if (ownMesh) return;
    const bool sphere = shapeValue == PrimitiveShape::Sphere;
    if (!sphere && shapeValue != PrimitiveShape::Capsule && shapeValue != PrimitiveShape::Cylinder &&
        shapeValue != PrimitiveShape::Disc && shapeValue != PrimitiveShape::Cone)
        return;
    const glm::mat4& model = gameObject()->transform().localToWorldMatrix();
    // The round shapes are round across x and z (a sphere along y too); their bounds are centred on the
    // origin, so the object's position is the part's middle.
    float across = std::max(glm::dot(glm::vec3(model[0]), glm::vec3(model[0])),
                            glm::dot(glm::vec3(model[2]), glm::vec3(model[2])));
    if (sphere) across = std::max(across, glm::dot(glm::vec3(model[1]), glm::vec3(model[1])));
    const float radius = 0.5f * std::sqrt(across);
    const float depth = glm::dot(view.depthRow, model[3]);
    render::PrimitiveDetail chosen = detailValue;
    // Reaching the camera (or behind it): no distance to judge by, so the finest allowed.
    if (depth > radius) {
        const float radiusPixels = radius * view.pixelsPerUnit / depth;
        constexpr float kHalfPixel = 0.5f;
        constexpr float kRoomToCoarsen = 0.9f;
        for (int cut = 0; cut < static_cast<int>(detailValue); ++cut) {
            const auto detail = static_cast<render::PrimitiveDetail>(cut);
            const float limit = detail < drawnDetailValue ? kHalfPixel * kRoomToCoarsen : kHalfPixel;
            if (render::PrimitiveSagLimit(detail) * radiusPixels <= limit) {
                chosen = detail;
                break;
            }
        }
    }
    drawnDetailValue = chosen;
}

MeshRenderer::ViewPlanes MeshRenderer::ViewPlanes::For(const glm::mat4& viewProjection) {
    ViewPlanes view;
    for (int i = 0; i < 6; ++i) {
        const int axis = i / 2;
        const float sign = (i % 2 == 0) ? 1.0f : -1.0f;
        glm::vec4& plane = view.planes[static_cast<std::size_t>(i)];
        for (int column = 0; column < 4; ++column)
            plane[column] = viewProjection[column][3] + sign * viewProjection[column][axis];
        view.normalLengths[static_cast<std::size_t>(i)] = glm::length(glm::vec3(plane));
    }
    return view;
}

bool MeshRenderer::InView(const ViewPlanes& view) const {
    const glm::mat4& model = gameObject()->transform().localToWorldMatrix();
    // A sphere round the mesh's box, carried into the world; the largest axis scale bounds its radius.
    glm::vec3 low, high;
    if (ownMesh) {
        low = ownMesh->BoundsMin();
        high = ownMesh->BoundsMax();
    } else {
        const render::PrimitiveBounds& bounds = render::GetPrimitiveBounds(shapeValue);
        low = bounds.min;
        high = bounds.max;
    }
    const float scale = std::sqrt(std::max({glm::dot(glm::vec3(model[0]), glm::vec3(model[0])),
                                            glm::dot(glm::vec3(model[1]), glm::vec3(model[1])),
                                            glm::dot(glm::vec3(model[2]), glm::vec3(model[2]))}));
    const glm::vec3 centre = glm::vec3(model * glm::vec4((low + high) * 0.5f, 1.0f));
    const float radius = glm::length(high - low) * 0.5f * scale;
    // The blob shadow lies on the ground round the origin: a sphere there as wide as the shadow plus the
    // height (and a margin for a ground a little off zero) holds it.
    const glm::vec3 origin(model[3]);
    const float shadowRadius =
        shadowRadiusValue > 0.0f ? shadowRadiusValue + std::abs(origin.y) + 1.0f : 0.0f;
    bool meshOutside = false;
    bool shadowOutside = shadowRadius <= 0.0f;
    for (std::size_t i = 0; i < 6; ++i) {
        const glm::vec4& plane = view.planes[i];
        const glm::vec3 normal(plane);
        const float length = view.normalLengths[i];
        if (glm::dot(normal, centre) + plane.w < -radius * length) meshOutside = true;
        if (glm::dot(normal, origin) + plane.w < -shadowRadius * length) shadowOutside = true;
    }
    return !(meshOutside && shadowOutside);
}

void MeshRenderer::SetTexturePath(std::string path) {
    texturePathValue = std::move(path);
    if (awake) ResolveTexture();
}

void MeshRenderer::SetTexture(std::shared_ptr<const render::Texture> newTexture) {
    texture = std::move(newTexture);
    // The material gets the bare address; the shared pointer beside it keeps the texture alive, so
    // both change together.
    materialValue.texture = texture.get();
}

void MeshRenderer::Awake() {
    awake = true;
    ResolveTexture();
}

void MeshRenderer::ResolveTexture() {
    if (texturePathValue.empty()) {
        if (texture) SetTexture(nullptr);
        return;
    }
    auto found = TextureForSprite(texturePathValue);
    if (!found) {
        Log::Error("MeshRenderer on '" + gameObject()->Path() + "': no picture '" + texturePathValue +
                   "'; drawn without a texture");
    }
    // On failure this passes null, which also removes the previous picture.
    SetTexture(std::move(found));
}

void MeshRenderer::Submit(render::Renderer& renderer) const {
    render::MeshDrawOptions options;
    options.blobShadowRadius = shadowRadiusValue;
    renderer.DrawMesh(mesh(), gameObject()->transform().localToWorldMatrix(), materialValue, options);
}

}  // namespace engine
