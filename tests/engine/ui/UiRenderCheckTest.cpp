// Draws a small page through the GL back end in an offscreen window (a rounded button with a
// label, a radial fill, an outlined title) and writes /tmp/ui_check.png for a person to look at;
// checks the pixels that show each part landed where its rect says.
#include <gtest/gtest.h>

#include <cstdlib>

#include "engine/render/RenderSystem.h"
#include "engine/ui/Image.h"
#include "engine/ui/Outline.h"
#include "engine/ui/Text.h"
#include "engine/ui/UiTestSupport.h"
#include "harness/OffscreenGl.h"

namespace engine::ui {
namespace {

using UiRenderCheck = testing::UiFixture;

glm::u8vec4 PixelAt(const render::Image& image, Vector2 p) {
    return image.At(static_cast<int>(p.x), image.height - 1 - static_cast<int>(p.y));
}

TEST_F(UiRenderCheck, PageWithRoundedButtonTextAndRadialFillDrawsWhereItsRectsAre) {
    harness::OffscreenGl gl;
    if (!gl.Open()) GTEST_SKIP() << "no GL in this environment: " << gl.error();

    GameObject* background = Box("Background", nullptr, {0, 0}, {1080, 1920});
    background->AddComponent<Image>()->SetColor({0.98f, 0.93f, 0.82f, 1});
    GameObject* title = Box("Title", nullptr, {0, 600}, {1000, 200});
    auto* titleText = title->AddComponent<Text>();
    titleText->SetFontSize(120);
    titleText->SetAlignment(TextAnchor::MiddleCenter);
    titleText->SetText("MUSTER <color=#ffcc00>UI</color>");
    auto* outline = title->AddComponent<Outline>();
    outline->SetEffectColor({0.1f, 0.1f, 0.3f, 1});
    outline->SetEffectDistance({4, -4});

    GameObject* button = Box("Button", nullptr, {0, -500}, {600, 180});
    auto* buttonImage = button->AddComponent<Image>();
    buttonImage->SetColor({0.2f, 0.75f, 0.3f, 1});
    buttonImage->SetCornerRadius(60);
    GameObject* label = Box("Label", button, {0, 0}, {600, 180});
    auto* labelText = label->AddComponent<Text>();
    labelText->SetFontSize(72);
    labelText->SetAlignment(TextAnchor::MiddleCenter);
    labelText->SetText("Play");

    GameObject* ring = Box("Ring", nullptr, {0, 0}, {400, 400});
    auto* ringImage = ring->AddComponent<Image>();
    ringImage->SetColor({0.85f, 0.2f, 0.2f, 1});
    ringImage->SetCornerRadius(200);  // a disc
    ringImage->SetFillMethod(FillMethod::Radial360);
    ringImage->SetFillOrigin(Image::RadialTop);
    ringImage->SetFillAmount(0.25f);

    UiSystem::Install();
    render::Image frame;
    ASSERT_TRUE(gl.Shoot(frame, "/tmp/ui_check.png"));
    UiSystem::Uninstall();

    // Canvas scale 0.5: the canvas centre is pixel (270, 480).
    const Vector2 centre(270, 480);
    EXPECT_EQ(PixelAt(frame, centre + Vector2(40, 40)), glm::u8vec4(217, 51, 51, 255));     // filled quarter
    EXPECT_EQ(PixelAt(frame, centre + Vector2(-40, 40)), glm::u8vec4(250, 237, 209, 255));  // background
    EXPECT_EQ(PixelAt(frame, centre + Vector2(-40, -40)), glm::u8vec4(250, 237, 209, 255));
    // Button: solid in the body, background beyond its rounded corner.
    EXPECT_EQ(PixelAt(frame, centre + Vector2(-120, -250)), glm::u8vec4(51, 191, 77, 255));
    EXPECT_EQ(PixelAt(frame, centre + Vector2(-149, -204)), glm::u8vec4(250, 237, 209, 255));
    // Some text ink on the button's label line.
    int ink = 0;
    for (int x = 200; x < 340; ++x) {
        glm::u8vec4 p = PixelAt(frame, {static_cast<float>(x), 230.0f});
        if (p.r > 200 && p.g > 200 && p.b > 200) ++ink;
    }
    EXPECT_GT(ink, 5);
}

}  // namespace
}  // namespace engine::ui
