/*
 * Turns picture assets into shared, read-only sprites. A path lookup goes through the cache first,
 * then decoding, then the same two builders that callers can use directly, FromSprite and
 * FromImage. The rounded-corner picture is computed in code and stays outside the cache, so
 * clearing the cache leaves it alone.
 */
#include "engine/ui/UiSprite.h"

#include <algorithm>
#include <cmath>
#include <unordered_map>

#include "engine/assets/Assets.h"
#include "engine/core/Log.h"
#include "engine/core/ResetRegistry.h"

namespace engine::ui {
namespace {

std::unordered_map<std::string, std::shared_ptr<const UiSprite>>& Cache() {
    MUSTER_REGISTER_RESET("UiSprite", Engine, &UiSprite::ClearCacheForTests);
    static std::unordered_map<std::string, std::shared_ptr<const UiSprite>> cache;
    return cache;
}

}  // namespace

std::shared_ptr<const UiSprite> UiSprite::Load(std::string_view path) {
    std::string key(path);
    auto& cache = Cache();
    if (auto it = cache.find(key); it != cache.end()) return it->second;
    // Built-in pictures win over package entries of the same path; the package is asked only while
    // one is mounted.
    std::shared_ptr<Sprite> decoded = Assets::LoadBuiltin<Sprite>(path);
    if (!decoded && Assets::IsPackageMounted()) decoded = Assets::LoadFromPackage<Sprite>(path);
    std::shared_ptr<const UiSprite> result = FromSprite(decoded);
    if (!result) {
        Log::Warning("ui: sprite \"" + key + "\" not found; the image is drawn without it");
    }
    // A null result is stored too, so later calls return at the lookup above without another load
    // or warning.
    cache[key] = result;
    return result;
}

std::shared_ptr<const UiSprite> UiSprite::FromSprite(const std::shared_ptr<Sprite>& sprite) {
    if (!sprite || sprite->width <= 0 || sprite->height <= 0) return nullptr;
    render::Image image;
    image.width = sprite->width;
    image.height = sprite->height;
    image.rgba = sprite->rgba;
    return FromImage(std::move(image), sprite->path);
}

std::shared_ptr<const UiSprite> UiSprite::FromImage(render::Image image, std::string name) {
    auto sprite = std::make_shared<UiSprite>();
    sprite->path = std::move(name);
    sprite->texture = render::Texture(std::move(image));
    return sprite;
}

const render::Texture& UiSprite::RoundedCorners() {
    static const render::Texture texture = [] {
        constexpr int kSize = 128;
        render::Image image(kSize, kSize, glm::u8vec4(255, 255, 255, 0));
        const float radius = kSize * 0.5f;
        for (int y = 0; y < kSize; ++y) {
            for (int x = 0; x < kSize; ++x) {
                // Distances run from pixel centres to the disc's centre, which lies between pixels
                // 63 and 64, so the four quarters mirror each other. Example: x = 0, y = 55 gives
                // dx = -63.5, dy = -8.5, distance 64.07, coverage 0.43 and alpha 111.
                float dx = static_cast<float>(x) + 0.5f - radius;
                float dy = static_cast<float>(y) + 0.5f - radius;
                // One pixel of soft edge at the disc's rim.
                float coverage = std::clamp(radius - std::sqrt(dx * dx + dy * dy) + 0.5f, 0.0f, 1.0f);
                image.Set(x, y,
                          glm::u8vec4(255, 255, 255, static_cast<std::uint8_t>(std::lround(coverage * 255))));
            }
        }
        render::Texture t(std::move(image));
        t.smooth = true;
        return t;
    }();
    return texture;
}

void UiSprite::ClearCacheForTests() {
    // Sprites still held elsewhere stay alive through their shared pointers.
    Cache().clear();
}

}  // namespace engine::ui
