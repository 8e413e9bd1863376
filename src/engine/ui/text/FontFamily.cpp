/*
 * Keeps one list of font files and builds a FontChain from it for each pixel size in use.
 * ChainAtSize finds or builds the chain: a new one opens its main font at once and takes its
 * fallbacks as callbacks that end in OpenFallback. The files and the places of each chain keep the
 * same order, so index i means the same font in both. The callbacks hold a pointer to the family,
 * which owns the chains that hold them.
 */
#include "engine/ui/text/FontFamily.h"

#include <algorithm>
#include <stdexcept>
#include <utility>

#include "engine/core/Log.h"

namespace engine::ui {
namespace {

// The size opened up front to check a file's bytes, so later sizes cannot fail on bad data.
constexpr int ProbePixelSize = 32;

}  // namespace

// The probe is kept as the first open size, so a loaded family has a chain at 32 px before any
// text asks for one.
std::unique_ptr<FontFamily> FontFamily::Load(std::vector<uint8_t> bytes, std::string name,
                                             GlyphAtlasSettings atlasSettings) {
    File main{std::make_shared<const std::vector<uint8_t>>(std::move(bytes)), name, {}, false};
    auto atlas = std::make_unique<GlyphAtlas>(atlasSettings);
    std::unique_ptr<Font> probe = Font::Load(main.bytes, ProbePixelSize, *atlas, name);
    if (!probe) return nullptr;
    auto family = std::unique_ptr<FontFamily>(new FontFamily(std::move(main), std::move(atlas)));
    family->sizes.push_back(std::make_unique<FontChain>(std::move(probe)));
    return family;
}

// The name is copied in the initializer list, before the body moves main into the list of files.
FontFamily::FontFamily(File main, std::unique_ptr<GlyphAtlas> atlas_)
    : name(main.name), atlas(std::move(atlas_)) {
    files.push_back(std::move(main));
}

FontFamily::~FontFamily() = default;

bool FontFamily::AddFallback(std::vector<uint8_t> bytes, std::string fallbackName) {
    File file{
        std::make_shared<const std::vector<uint8_t>>(std::move(bytes)), std::move(fallbackName), {}, false};
    // Open every size first, so a failure leaves the family as it was.
    std::vector<std::unique_ptr<Font>> opened;
    opened.reserve(sizes.size());
    for (const std::unique_ptr<FontChain>& chain : sizes) {
        std::unique_ptr<Font> font = Font::Load(file.bytes, chain->PixelSize(), *atlas, file.name);
        if (!font) {
            Log::Error("FontFamily '" + name + "': fallback '" + file.name + "' is not used");
            return false;
        }
        opened.push_back(std::move(font));
    }
    // Each opened[i] was loaded for the size of sizes[i], so the two are matched by index.
    for (std::size_t i = 0; i < sizes.size(); ++i) sizes[i]->AddFallback(std::move(opened[i]));
    files.push_back(std::move(file));
    return true;
}

void FontFamily::AddFallbackFile(std::function<std::optional<std::vector<uint8_t>>()> read,
                                 std::string fallbackName) {
    files.push_back(File{nullptr, std::move(fallbackName), std::move(read), false});
    // The callbacks capture the index and not a reference, because a later push_back may move the
    // File objects.
    const std::size_t index = files.size() - 1;
    for (const std::unique_ptr<FontChain>& chain : sizes) {
        const int size = chain->PixelSize();
        chain->AddFallback([this, index, size] { return OpenFallback(index, size); });
    }
}

// Runs when At first reaches this fallback in the chain of one size. The file is read once for all
// sizes: if 24 px text triggers the read, 48 px text later finds file.bytes set and goes straight
// to Font::Load. A fallback added with its bytes skips the read in the same way.
std::unique_ptr<Font> FontFamily::OpenFallback(std::size_t index, int pixelSize) {
    File& file = files[index];
    if (file.unusable) return nullptr;
    if (!file.bytes && file.read) {
        std::optional<std::vector<uint8_t>> bytes = std::exchange(file.read, nullptr)();
        if (!bytes) {
            Log::Error("FontFamily '" + name + "': fallback '" + file.name + "' cannot be read; not used");
            file.unusable = true;
            return nullptr;
        }
        file.bytes = std::make_shared<const std::vector<uint8_t>>(std::move(*bytes));
    }
    std::unique_ptr<Font> font = Font::Load(file.bytes, pixelSize, *atlas, file.name);
    if (!font) {  // Font::Load said why; no other size tries again
        file.unusable = true;
        // The family can give up its share of the bytes, because the unusable check above returns
        // before they would be needed again.
        file.bytes.reset();
    }
    return font;
}

std::unique_ptr<Font> FontFamily::Open(const File& file, int pixelSize) {
    std::unique_ptr<Font> font = Font::Load(file.bytes, pixelSize, *atlas, file.name);
    if (!font) {
        // The same bytes opened at another size already: this is not bad data.
        throw std::runtime_error("FontFamily '" + name + "': cannot open '" + file.name + "' at size " +
                                 std::to_string(pixelSize));
    }
    return font;
}

FontChain& FontFamily::ChainAtSize(int pixelSize) {
    // Compares the size as asked, before clamping: a repeated request for 600 misses here, is
    // clamped to 512 and finds its chain in the loop below.
    if (lastUsed && lastUsed->PixelSize() == pixelSize) return *lastUsed;
    const int clamped = std::clamp(pixelSize, MinPixelSize, MaxPixelSize);
    if (clamped != pixelSize && !reportedClamp) {
        Log::Warning("FontFamily '" + name + "': pixel size " + std::to_string(pixelSize) + " clamped to " +
                     std::to_string(clamped));
        reportedClamp = true;
    }
    for (const std::unique_ptr<FontChain>& chain : sizes) {
        if (chain->PixelSize() == clamped) return *(lastUsed = chain.get());
    }
    // Open throws before sizes is touched, so a failure adds no half-built chain.
    auto chain = std::make_unique<FontChain>(Open(files.front(), clamped));
    // Fallbacks open at this size only when its text first needs them.
    for (std::size_t i = 1; i < files.size(); ++i)
        chain->AddFallback([this, i, clamped] { return OpenFallback(i, clamped); });
    sizes.push_back(std::move(chain));
    return *(lastUsed = sizes.back().get());
}

}  // namespace engine::ui
