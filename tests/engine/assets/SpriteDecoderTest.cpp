/*
 * Encodes small pictures in memory with stb's writers, hands the bytes to the sprite decoder and
 * compares the path, size and RGBA bytes with what went in. PNG is lossless, so those results must
 * match exactly, while JPEG results are held to a tolerance. Damaged, foreign or oversized input
 * must give a null sprite and a warning, which a log capture created before the call picks up. The
 * last test goes through Assets instead: it sets the built-in root and mounts a zip before
 * loading, then unmounts, since the mount is not tied to an object in the test.
 */
#include <gtest/gtest.h>
#include <stb/stb_image_write.h>

#include <cstdlib>

#include "engine/assets/Assets.h"
#include "engine/assets/TestPackage.h"
#include "engine/core/Log.h"

namespace {

using engine::AssetDecoder;
using engine::Assets;
using engine::LogLevel;
using engine::Sprite;

// Write callback for stb, which may deliver one picture in several pieces, so each piece goes
// after the bytes already there. The context must be the vector whose address was given to the stb
// call.
void AppendBytes(void* context, void* data, int size) {
    auto* out = static_cast<std::vector<uint8_t>*>(context);
    const auto* bytes = static_cast<const uint8_t*>(data);
    out->insert(out->end(), bytes, bytes + size);
}

std::vector<uint8_t> EncodePng(int width, int height, int channels, const std::vector<uint8_t>& pixels) {
    std::vector<uint8_t> png;
    // The last argument is the distance between rows in bytes; width * channels means the rows are
    // packed with no gap. stb reports failure as 0.
    if (!stbi_write_png_to_func(AppendBytes, &png, width, height, channels, pixels.data(), width * channels))
        throw std::runtime_error("cannot encode test PNG");
    return png;
}

std::vector<uint8_t> EncodeJpeg(int width, int height, const std::vector<uint8_t>& rgb) {
    std::vector<uint8_t> jpeg;
    // The 95 is stb's quality setting out of 100. High quality keeps the loss small enough for the
    // tolerance in the JPEG test.
    if (!stbi_write_jpg_to_func(AppendBytes, &jpeg, width, height, 3, rgb.data(), 95))
        throw std::runtime_error("cannot encode test JPEG");
    return jpeg;
}

TEST(SpriteDecoder, DecodesPngsToRgbaRowsTopFirst) {
    struct Case {
        std::string name;
        int width;
        int height;
        int channels;
        std::vector<uint8_t> pixels;
        std::vector<uint8_t> expectedRgba;
    };
    // The inputs have 4, 3 and 1 channels, and the result has 4 in each case. The 2x2 case has
    // four different pixels, so swapped rows or columns would show; its last pixel has alpha 0 and
    // must still keep its colour 10, 20, 30.
    const std::vector<Case> cases = {
        {"RGBA keeps its alpha",
         2,
         2,
         4,
         {255, 0, 0, 255, /**/ 0, 255, 0, 128, /**/ 0, 0, 255, 255, /**/ 10, 20, 30, 0},
         {255, 0, 0, 255, /**/ 0, 255, 0, 128, /**/ 0, 0, 255, 255, /**/ 10, 20, 30, 0}},
        {"RGB becomes opaque",
         3,
         1,
         3,
         {1, 2, 3, /**/ 4, 5, 6, /**/ 7, 8, 9},
         {1, 2, 3, 255, /**/ 4, 5, 6, 255, /**/ 7, 8, 9, 255}},
        {"grey fills every channel", 1, 2, 1, {40, 200}, {40, 40, 40, 255, /**/ 200, 200, 200, 255}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto sprite =
            AssetDecoder<Sprite>::Decode(EncodePng(c.width, c.height, c.channels, c.pixels), "x.png");
        ASSERT_NE(sprite, nullptr);
        EXPECT_EQ(sprite->path, "x.png");
        EXPECT_EQ(sprite->width, c.width);
        EXPECT_EQ(sprite->height, c.height);
        EXPECT_EQ(sprite->rgba, c.expectedRgba);
    }
}

TEST(SpriteDecoder, DecodesJpegsCloseToTheirColour) {
    // One flat colour over 16x8 pixels leaves no edges for JPEG to blur, so the remaining error
    // comes from colour conversion and rounding.
    const std::vector<uint8_t> rgb = [] {
        std::vector<uint8_t> v;
        for (int i = 0; i < 16 * 8; ++i) v.insert(v.end(), {200, 100, 50});
        return v;
    }();
    auto sprite = AssetDecoder<Sprite>::Decode(EncodeJpeg(16, 8, rgb), "photo.jpg");
    ASSERT_NE(sprite, nullptr);
    EXPECT_EQ(sprite->width, 16);
    EXPECT_EQ(sprite->height, 8);
    ASSERT_EQ(sprite->rgba.size(), 16u * 8u * 4u);
    const uint8_t expected[4] = {200, 100, 50, 255};
    // The bytes are promoted to int before the subtraction, so a negative difference reaches abs
    // intact. i % 4 picks the channel: byte 6 is the blue of the second pixel and is compared with
    // 50.
    for (size_t i = 0; i < sprite->rgba.size(); ++i)
        ASSERT_LE(std::abs(sprite->rgba[i] - expected[i % 4]), 6) << "byte " << i;
}

TEST(SpriteDecoder, RefusesBytesThatAreNotAWholePicture) {
    // 64 bytes are 4 x 4 pixels of 4 channels.
    const std::vector<uint8_t> png = EncodePng(4, 4, 4, std::vector<uint8_t>(64, 90));
    // A header that claims a 10000 x 10 picture: wider than a sprite may be.
    const std::vector<uint8_t> hugeHeader = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n', 0,    0, 0,
                                             13,   'I', 'H', 'D', 'R',  0,    0,    0x27, 0x10, 0, 0,
                                             0,    10,  8,   6,   0,    0,    0,    0,    0,    0, 0};
    struct Case {
        std::string name;
        std::vector<uint8_t> bytes;
        std::string expectedLog;
    };
    // A PNG has an 8-byte signature and a 25-byte IHDR chunk, so 40 bytes keep the header whole
    // and stop 7 bytes into the next chunk. Input with a known signature is expected to fail under
    // the file's name, other input as an unknown format.
    const std::vector<Case> cases = {
        {"no bytes", {}, "neither a PNG nor a JPEG"},
        {"text", {'h', 'e', 'l', 'l', 'o'}, "neither a PNG nor a JPEG"},
        {"a PNG cut after its header", {png.begin(), png.begin() + 40}, "bad.png:"},
        {"a PNG signature then noise",
         {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n', 1, 2, 3, 4, 5, 6, 7, 8},
         "bad.png:"},
        {"a JPEG start then noise", {0xFF, 0xD8, 0xFF, 0x00, 0x13, 0x37}, "bad.png:"},
        {"a picture too wide", hugeHeader, "10000x10, larger than 8192"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        engine::LogCapture log;
        auto bytes = c.bytes;
        EXPECT_EQ(AssetDecoder<Sprite>::Decode(std::move(bytes), "bad.png"), nullptr);
        EXPECT_TRUE(log.Contains(LogLevel::Warning, c.expectedLog));
    }
}

TEST(SpriteDecoder, SpritesLoadFromBothSourcesAndACorruptOneYieldsNothing) {
    testing_assets::TempFolder folder;
    engine::LogCapture log;
    const std::vector<uint8_t> png = EncodePng(1, 1, 4, {9, 8, 7, 6});
    const std::string pngBytes(png.begin(), png.end());
    folder.Write("builtin/icons/coin.png", pngBytes);
    // 20 bytes end right after the width field, inside the header chunk, so the file is found and
    // recognised but cannot be decoded.
    folder.Write("builtin/icons/broken.png", pngBytes.substr(0, 20));
    Assets::SetBuiltinRoot(folder.path / "builtin");
    ASSERT_TRUE(
        Assets::MountPackage(folder.Zip("icons.zip", {{"Assets/AssetsPackage/Icon/gem.png", pngBytes}})));

    auto builtin = Assets::LoadBuiltin<Sprite>("icons/coin");  // found through ".png"
    ASSERT_NE(builtin, nullptr);
    EXPECT_EQ(builtin->path, "icons/coin.png");
    EXPECT_EQ(builtin->rgba, std::vector<uint8_t>({9, 8, 7, 6}));

    auto packaged = Assets::LoadFromPackage<Sprite>("Assets/AssetsPackage/Icon/gem.png");
    ASSERT_NE(packaged, nullptr);
    EXPECT_EQ(packaged->rgba, std::vector<uint8_t>({9, 8, 7, 6}));

    EXPECT_EQ(Assets::LoadBuiltin<Sprite>("icons/broken"), nullptr);
    EXPECT_TRUE(log.Contains(LogLevel::Warning, "could not decode icons/broken.png"));
    Assets::UnmountPackage();
}

}  // namespace
