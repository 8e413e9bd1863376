#include "engine/ui/text/Font.h"

#include <SDL.h>
#include <SDL_ttf.h>

#include <algorithm>
#include <array>
#include <climits>
#include <cstdint>
#include <unordered_map>

#include "engine/core/Log.h"

namespace engine::ui {
namespace {

// SDL2_ttf counts its init calls; each font holds one so the library lives as long as any font.
struct TtfLibrary {
    bool ready = false;
    TtfLibrary() : ready(TTF_Init() == 0) {}
    ~TtfLibrary() {
        if (ready) TTF_Quit();
    }
    TtfLibrary(const TtfLibrary&) = delete;
    TtfLibrary& operator=(const TtfLibrary&) = delete;
};

struct FontCloser {
    void operator()(TTF_Font* font) const { TTF_CloseFont(font); }
};
struct SurfaceFreer {
    void operator()(SDL_Surface* surface) const { SDL_FreeSurface(surface); }
};
using SurfacePtr = std::unique_ptr<SDL_Surface, SurfaceFreer>;

constexpr int16_t KerningUnknown = INT16_MIN;

// Key of the shared missing-glyph entry; not a Unicode scalar value, so no real code point hits it.
constexpr char32_t MissingGlyphKey = 0xFFFFFFFFu;

}  // namespace

struct Font::Impl {
    TtfLibrary library;  // declared first: destroyed after the font it serves
    std::shared_ptr<const std::vector<uint8_t>> bytes;
    std::unique_ptr<TTF_Font, FontCloser> font;
    GlyphAtlas* atlas = nullptr;
    std::string name;
    int pixelSize = 0;
    int ascent = 0;
    int descent = 0;
    int lineSkip = 0;
    // Node-based so references handed out stay valid as the cache grows.
    std::unordered_map<char32_t, Glyph> glyphs;
    std::array<const Glyph*, 128> ascii{};
    // Kerning between ASCII pairs, filled on first query: FreeType's lookup is the costliest step
    // of laying out Latin text.
    std::vector<int16_t> asciiKerning;
    // Other pairs, filled on first query: SDL_ttf reloads a glyph outline for each lookup once its
    // small glyph cache overflows, which CJK text does at once.
    std::unordered_map<uint64_t, int> otherKerning;
    std::vector<uint8_t> scratch;

    Glyph Rasterize(char32_t codePoint, bool provided);
};

Glyph Font::Impl::Rasterize(char32_t codePoint, bool provided) {
    Glyph glyph;
    glyph.codePoint = codePoint;
    glyph.provided = provided;
    int minX = 0, maxX = 0, minY = 0, maxY = 0, advance = 0;
    if (TTF_GlyphMetrics32(font.get(), codePoint, &minX, &maxX, &minY, &maxY, &advance) == 0) {
        glyph.advance = advance;
    }

    SurfacePtr rendered(TTF_RenderGlyph32_Blended(font.get(), codePoint, SDL_Color{255, 255, 255, 255}));
    if (!rendered) return glyph;  // zero-width glyphs render nothing: metrics are all there is
    // ABGR8888 is R, G, B, A in memory on every host we build for: the atlas layout.
    SurfacePtr pixels(SDL_ConvertSurfaceFormat(rendered.get(), SDL_PIXELFORMAT_ABGR8888, 0));
    if (!pixels) return glyph;

    // The rendered surface is a full line tall with the baseline at the ascent, and starts at the
    // pen unless the glyph reaches left of it. Crop it to the inked pixels.
    const int originX = std::max(0, -minX);
    const int baselineY = ascent;
    const auto alphaAt = [&](int x, int y) {
        return static_cast<const uint8_t*>(pixels->pixels)[y * pixels->pitch + x * 4 + 3];
    };
    int left = pixels->w, right = -1, top = pixels->h, bottom = -1;
    for (int y = 0; y < pixels->h; ++y) {
        for (int x = 0; x < pixels->w; ++x) {
            if (alphaAt(x, y) == 0) continue;
            left = std::min(left, x);
            right = std::max(right, x);
            top = std::min(top, y);
            bottom = std::max(bottom, y);
        }
    }
    if (right < 0) return glyph;  // blank, such as a space

    const int width = right - left + 1;
    const int height = bottom - top + 1;
    scratch.resize(static_cast<size_t>(width) * height);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x)
            scratch[static_cast<size_t>(y) * width + x] = alphaAt(left + x, top + y);
    }
    glyph.bearingX = left - originX;
    glyph.bearingY = baselineY - top;
    glyph.width = width;
    glyph.height = height;

    if (const std::optional<AtlasRegion> region = atlas->Add(width, height, scratch)) {
        const AtlasPage& page = atlas->Page(region->page);
        glyph.page = region->page;
        glyph.u0 = static_cast<float>(region->x) / page.width;
        glyph.v0 = static_cast<float>(region->y) / page.height;
        glyph.u1 = static_cast<float>(region->x + width) / page.width;
        glyph.v1 = static_cast<float>(region->y + height) / page.height;
    }
    return glyph;
}

std::unique_ptr<Font> Font::Load(std::shared_ptr<const std::vector<uint8_t>> bytes, int pixelSize,
                                 GlyphAtlas& atlas, std::string_view name) {
    const std::string label = "Font '" + std::string(name) + "'";
    if (pixelSize < MinPixelSize || pixelSize > MaxPixelSize) {
        Log::Error(label + ": pixel size " + std::to_string(pixelSize) + " is outside " +
                   std::to_string(MinPixelSize) + ".." + std::to_string(MaxPixelSize));
        return nullptr;
    }
    if (!bytes || bytes->empty()) {
        Log::Error(label + ": no font data");
        return nullptr;
    }
    auto impl = std::make_unique<Impl>();
    if (!impl->library.ready) {
        Log::Error(label + ": SDL_ttf did not start: " + TTF_GetError());
        return nullptr;
    }
    SDL_RWops* stream = SDL_RWFromConstMem(bytes->data(), static_cast<int>(bytes->size()));
    if (!stream) {
        Log::Error(label + ": cannot read the font data: " + SDL_GetError());
        return nullptr;
    }
    // freesrc = 1: the font closes the stream; the bytes it reads stay alive in impl->bytes.
    impl->font.reset(TTF_OpenFontRW(stream, 1, pixelSize));
    if (!impl->font) {
        Log::Error(label + ": not a usable font: " + TTF_GetError());
        return nullptr;
    }
    TTF_SetFontKerning(impl->font.get(), 1);
    impl->bytes = std::move(bytes);
    impl->atlas = &atlas;
    impl->name = std::string(name);
    impl->pixelSize = pixelSize;
    impl->ascent = TTF_FontAscent(impl->font.get());
    impl->descent = -TTF_FontDescent(impl->font.get());
    impl->lineSkip = TTF_FontLineSkip(impl->font.get());
    impl->asciiKerning.assign(128 * 128, KerningUnknown);
    return std::unique_ptr<Font>(new Font(std::move(impl)));
}

Font::Font(std::unique_ptr<Impl> impl_) : impl(std::move(impl_)) {}
Font::~Font() = default;

const std::string& Font::Name() const {
    return impl->name;
}
int Font::PixelSize() const {
    return impl->pixelSize;
}
int Font::Ascent() const {
    return impl->ascent;
}
int Font::Descent() const {
    return impl->descent;
}
int Font::Height() const {
    return impl->ascent + impl->descent;
}
int Font::LineSkip() const {
    return impl->lineSkip;
}
GlyphAtlas& Font::Atlas() const {
    return *impl->atlas;
}

bool Font::HasGlyph(char32_t codePoint) const {
    return TTF_GlyphIsProvided32(impl->font.get(), codePoint) != 0;
}

const Glyph& Font::GetGlyph(char32_t codePoint) {
    if (codePoint < impl->ascii.size() && impl->ascii[codePoint]) return *impl->ascii[codePoint];
    if (auto found = impl->glyphs.find(codePoint); found != impl->glyphs.end()) return found->second;

    const bool provided = HasGlyph(codePoint);
    const char32_t key = provided ? codePoint : MissingGlyphKey;
    auto [entry, inserted] = impl->glyphs.try_emplace(key);
    if (inserted) entry->second = impl->Rasterize(codePoint, provided);
    if (!provided) {
        // Remember the code point too, so the next lookup skips the font query.
        entry = impl->glyphs.try_emplace(codePoint, entry->second).first;
    }
    if (codePoint < impl->ascii.size()) impl->ascii[codePoint] = &entry->second;
    return entry->second;
}

int Font::Kerning(char32_t left, char32_t right) const {
    if (left >= 128 || right >= 128) {
        const uint64_t key = (static_cast<uint64_t>(left) << 32) | right;
        if (auto found = impl->otherKerning.find(key); found != impl->otherKerning.end())
            return found->second;
        const int kerning = TTF_GetFontKerningSizeGlyphs32(impl->font.get(), left, right);
        impl->otherKerning.emplace(key, kerning);
        return kerning;
    }
    int16_t& cached = impl->asciiKerning[left * 128 + right];
    if (cached == KerningUnknown) {
        cached = static_cast<int16_t>(TTF_GetFontKerningSizeGlyphs32(impl->font.get(), left, right));
    }
    return cached;
}

}  // namespace engine::ui
