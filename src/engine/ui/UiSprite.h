// UiSprite: a picture for UI images: the decoded asset turned into a render Texture, cached by path
// so every Image showing it shares one GPU copy. A missing picture logs once and yields nullptr.
// Not the asset itself (engine::Sprite) and not an atlas.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "engine/render/Texture.h"

namespace engine {
struct Sprite;
}

namespace engine::ui {

struct UiSprite {
    std::string path;
    render::Texture texture;
    int width() const { return texture.image.width; }
    int height() const { return texture.image.height; }

    // A built-in picture by path, else a content package entry; cached, failures included.
    static std::shared_ptr<const UiSprite> Load(std::string_view path);
    // A decoded picture asset (loaded elsewhere, e.g. in the background), named `path`; nullptr for a
    // missing or empty one. Not cached.
    static std::shared_ptr<const UiSprite> FromSprite(const std::shared_ptr<Sprite>& sprite);
    // A picture made in code (tests, generated icons); not cached.
    static std::shared_ptr<const UiSprite> FromImage(render::Image image, std::string name);
    // The shared corner picture of procedural rounded rectangles: a filled disc whose quarters are
    // the corners, with an anti-aliased edge.
    static const render::Texture& RoundedCorners();
    static void ClearCacheForTests();
};

}  // namespace engine::ui
