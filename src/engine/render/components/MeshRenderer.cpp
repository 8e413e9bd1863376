/*
 * Resolves a sprite path to a shared texture, keeps it alive for the material, and submits the
 * object's mesh with its current matrix. A path set before Awake is just stored; Awake resolves
 * it, and later changes resolve at once.
 */
#include "engine/render/components/MeshRenderer.h"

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
    return ownMesh ? *ownMesh : render::GetPrimitive(shapeValue);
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
