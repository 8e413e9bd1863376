#include "engine/ui/Text.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "engine/assets/Assets.h"
#include "engine/core/Log.h"
#include "engine/core/ResetRegistry.h"

namespace engine::ui {
namespace {

// pages and pageVersions are parallel and grow together. Textures are held by pointer so that
// addresses handed out by PageTexture survive the vector growing.
struct FontState {
    std::unique_ptr<FontFamily> family;
    bool tried = false;
    std::vector<std::unique_ptr<render::Texture>> pages;
    std::vector<std::uint64_t> pageVersions;
};

FontState& Fonts() {
    MUSTER_REGISTER_RESET("UiFonts", Engine, &UiFonts::ResetForTests);
    static FontState state;
    return state;
}

// The main font has no CJK glyphs; without the fallback those texts draw as boxes, which is worth a
// note but still a working game. Its presence is asked first because reading a missing resource warns.
void AddFallbackFont(FontFamily& family) {
    constexpr const char* Path = "Fonts/Fallback.ttc";
    std::error_code error;
    if (!std::filesystem::is_regular_file(Assets::BuiltinRoot() / Path, error)) {
        Log::Info(std::string("ui: no fallback font \"") + Path + "\"; CJK text draws as boxes");
        return;
    }
    // Read and opened only when a text first shows a code point the main font lacks.
    family.AddFallbackFile([] { return Assets::ReadBuiltin(Path); }, Path);
}

}  // namespace

FontFamily* UiFonts::Main() {
    FontState& s = Fonts();
    if (!s.tried) {
        // Set before loading, so a failed load is neither retried nor logged again on later calls.
        s.tried = true;
        if (auto bytes = Assets::ReadBuiltin("Fonts/Main.ttf")) {
            s.family = FontFamily::Load(std::move(*bytes), "Fonts/Main.ttf");
        } else {
            Log::Error("ui: the built-in font \"Fonts/Main.ttf\" is missing; text is not drawn");
        }
        if (s.family) AddFallbackFont(*s.family);
    }
    return s.family.get();
}

void UiFonts::ResetForTests() {
    // Destroys the family and textures, so pointers obtained earlier from Main or PageTexture must
    // not be used afterwards.
    Fonts() = FontState{};
}

const render::Texture* UiFonts::PageTexture(int page) {
    FontState& s = Fonts();
    if (!s.family || page < 0 || page >= s.family->Atlas().PageCount()) return nullptr;
    auto index = static_cast<std::size_t>(page);
    while (s.pages.size() <= index) {
        s.pages.push_back(std::make_unique<render::Texture>());
        s.pageVersions.push_back(~std::uint64_t{0});
    }
    const AtlasPage& source = s.family->Atlas().Page(page);
    render::Texture& texture = *s.pages[index];
    if (s.pageVersions[index] != source.version) {
        // Glyphs are white: the page holds only their coverage, which is what the renderer samples.
        texture.format = render::TextureFormat::Alpha8;
        texture.image.width = source.width;
        texture.image.height = source.height;
        texture.image.rgba.assign(source.alpha.begin(), source.alpha.end());
        texture.MarkChanged();
        s.pageVersions[index] = source.version;
    }
    return &texture;
}

// The layout result is not copied, so the preferred sizes hold their defaults until the copy has
// been laid out.
Text::Text(const Text& other)
    : Graphic(other), content(other.content), style(other.style), anchor(other.anchor) {}

void Text::SetText(std::string_view value) {
    // Setting the same text again costs no mesh rebuild.
    if (value == content) return;
    content.assign(value);
    SetVerticesDirty();
}
void Text::SetFontSize(float value) {
    style.fontSize = value;
    SetVerticesDirty();
}
void Text::SetAlignment(TextAnchor value) {
    anchor = value;
    SetVerticesDirty();
}
void Text::SetWrap(bool value) {
    style.wrap = value;
    SetVerticesDirty();
}
void Text::SetRichText(bool value) {
    style.richText = value;
    SetVerticesDirty();
}
void Text::SetLineSpacing(float value) {
    style.lineSpacing = value;
    SetVerticesDirty();
}

void Text::OnPopulateMesh(VertexHelper& vh, const Rect& rect, glm::u8vec4 color) {
    FontFamily* family = UiFonts::Main();
    if (family == nullptr) return;
    // Relies on TextAnchor being declared row by row, three to a row: MiddleRight is 5, so 5 % 3 =
    // 2 picks Right and 5 / 3 = 1 picks Middle. Reordering the enum breaks this.
    const int a = static_cast<int>(anchor);
    static constexpr HorizontalAlign kH[3] = {HorizontalAlign::Left, HorizontalAlign::Center,
                                              HorizontalAlign::Right};
    static constexpr VerticalAlign kV[3] = {VerticalAlign::Top, VerticalAlign::Middle, VerticalAlign::Bottom};
    style.horizontalAlign = kH[a % 3];
    style.verticalAlign = kV[a / 3];
    style.rasterScale = rasterScale();
    // The layout gets an opaque colour; the element's alpha is multiplied into each quad below, so
    // text coloured by a tag fades as well.
    style.color = Color32{color.r, color.g, color.b, 255};
    layouter.Layout(*family, content, rect.width, rect.height, style, layout);
    const float alpha = color.a / 255.0f;
    for (const TextQuad& q : layout.quads) {
        // Layout quads run top-down from the rect's top-left; the mesh is y up from the pivot.
        const float x0 = rect.xMin() + q.x0, x1 = rect.xMin() + q.x1;
        // Flipping the axis swaps the edges: with yMax 50, a quad from 10 to 30 below the top
        // becomes 20 to 40, its lower edge coming from q.y1.
        const float y0 = rect.yMax() - q.y1, y1 = rect.yMax() - q.y0;
        // Atlas v counts from the top row; texture v from the bottom.
        const float v0 = 1.0f - q.v1, v1 = 1.0f - q.v0;
        glm::u8vec4 c(q.color.r, q.color.g, q.color.b,
                      static_cast<std::uint8_t>(std::lround(q.color.a * alpha)));
        auto slot = static_cast<std::uint8_t>(std::clamp(q.page, 0, 255));
        vh.AddQuad({{x0, y0}, {q.u0, v0}, c, slot}, {{x0, y1}, {q.u0, v1}, c, slot},
                   {{x1, y1}, {q.u1, v1}, c, slot}, {{x1, y0}, {q.u1, v0}, c, slot});
    }
}

}  // namespace engine::ui
