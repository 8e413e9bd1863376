// Draws Chinese and Latin labels through the GL back end in an offscreen window and writes
// /tmp/text_cjk_check.png for a person to look at; checks that the ideographs draw ink of their own
// shapes (the missing-glyph box would draw one identical shape for each).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

#include "engine/render/RenderSystem.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "engine/ui/UiTestSupport.h"
#include "harness/OffscreenGl.h"

namespace engine::ui {
namespace {

class TextFallbackRenderCheck : public testing::UiFixture {
  protected:
    void SetUp() override {
        UiFonts::ResetForTests();
        UiFixture::SetUp();
    }
    void TearDown() override {
        UiFixture::TearDown();
        UiFonts::ResetForTests();
    }
};

// Window pixels of a layout quad of a label whose rect's top-left corner is at `rectTopLeft` in
// canvas units (y down); the canvas is drawn at `scale` window pixels per unit.
struct PixelRect {
    int x0, y0, x1, y1;
};
PixelRect ToPixels(const TextQuad& q, Vector2 rectTopLeft, float scale) {
    return {static_cast<int>((rectTopLeft.x + q.x0) * scale),
            static_cast<int>((rectTopLeft.y + q.y0) * scale),
            static_cast<int>((rectTopLeft.x + q.x1) * scale + 0.999f),
            static_cast<int>((rectTopLeft.y + q.y1) * scale + 0.999f)};
}

bool Inked(const render::Image& frame, int x, int y) {
    if (x < 0 || y < 0 || x >= frame.width || y >= frame.height) return false;
    return frame.At(x, y).r > 128;  // light text on a dark background
}

int InkIn(const render::Image& frame, const PixelRect& r) {
    int count = 0;
    for (int y = r.y0; y < r.y1; ++y) {
        for (int x = r.x0; x < r.x1; ++x) count += Inked(frame, x, y);
    }
    return count;
}

// Pixels where two glyph cells of equal size, aligned at their top-left corners, disagree.
int InkDifference(const render::Image& frame, const PixelRect& a, const PixelRect& b) {
    const int width = std::max(a.x1 - a.x0, b.x1 - b.x0);
    const int height = std::max(a.y1 - a.y0, b.y1 - b.y0);
    int count = 0;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x)
            count += Inked(frame, a.x0 + x, a.y0 + y) != Inked(frame, b.x0 + x, b.y0 + y);
    }
    return count;
}

TEST_F(TextFallbackRenderCheck, ChineseLabelsDrawTheirOwnGlyphsBesideLatinOnes) {
    harness::OffscreenGl gl;
    if (!gl.Open()) GTEST_SKIP() << "no GL in this environment: " << gl.error();

    GameObject* background = Box("Background", nullptr, {0, 0}, {1080, 1920});
    background->AddComponent<Image>()->SetColor({0.11f, 0.12f, 0.18f, 1});
    // Rect centres are offsets from the canvas centre (540, 960), y up.
    GameObject* level = Box("Level", nullptr, {0, 300}, {1000, 200});
    auto* levelText = level->AddComponent<Text>();
    levelText->SetFontSize(96);
    levelText->SetAlignment(TextAnchor::UpperLeft);
    levelText->SetText("LEVEL 新兵 3");
    GameObject* mixed = Box("Mixed", nullptr, {0, -100}, {1000, 400});
    auto* mixedText = mixed->AddComponent<Text>();
    mixedText->SetFontSize(64);
    mixedText->SetAlignment(TextAnchor::MiddleCenter);
    mixedText->SetText("合并两个相同的战士\n<color=#ffd34d>Merge</color> 战斗胜利 OK");

    UiSystem::Install();
    render::Image frame;
    ASSERT_TRUE(gl.Shoot(frame, "/tmp/text_cjk_check.png"));
    UiSystem::Uninstall();

    ASSERT_NE(UiFonts::Main(), nullptr);
    EXPECT_EQ(UiFonts::Main()->FallbackCount(), 1);
    const float scale = static_cast<float>(frame.width) / 1080.0f;
    const Vector2 levelTopLeft(540 - 500, 960 - 300 - 100);
    const TextLayoutResult& layout = levelText->lastLayout();
    ASSERT_EQ(layout.quads.size(), 8u);  // L E V E L 新 兵 3: the spaces draw nothing
    const PixelRect l = ToPixels(layout.quads[0], levelTopLeft, scale);
    const PixelRect xin = ToPixels(layout.quads[5], levelTopLeft, scale);
    const PixelRect bing = ToPixels(layout.quads[6], levelTopLeft, scale);
    EXPECT_GT(InkIn(frame, l), 40) << "the Latin letter draws";
    EXPECT_GT(InkIn(frame, xin), 150) << "新 draws ink";
    EXPECT_GT(InkIn(frame, bing), 150) << "兵 draws ink";
    EXPECT_GT(InkDifference(frame, xin, bing), 100) << "新 and 兵 are different shapes, not two boxes";
}

}  // namespace
}  // namespace engine::ui
