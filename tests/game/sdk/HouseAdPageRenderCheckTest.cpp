// Draws an advertisement over a stand-in for the game's pages through the GL back end in an offscreen
// window (/tmp/houseadpage.png and /tmp/housebanner.png for a person to look at): the page covers every
// pixel of the game, the banner too while the page is up, and once the page is gone the banner is a
// 50-pixel strip across the bottom with the game above it.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "engine/assets/Assets.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/SceneManager.h"
#include "engine/render/Image.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "harness/GameHarness.h"
#include "harness/OffscreenGl.h"
#include "sdk/ads/HouseAdPage.h"

namespace {

using sdk::ads::AdKind;

bool IsOrange(glm::u8vec4 p) {
    return p.r > 230 && p.g > 100 && p.g < 160 && p.b < 40;
}

int CountOrange(const engine::render::Image& image, int fromRow, int toRow) {
    int n = 0;
    for (int y = fromRow; y < toRow; ++y)
        for (int x = 0; x < image.width; ++x) n += IsOrange(image.At(x, y)) ? 1 : 0;
    return n;
}

TEST(HouseAdPageRenderCheck, ThePageCoversTheGameAndTheBannerIsAStripAtTheBottom) {
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    engine::LogCapture quiet;
    harness::GameHarness game;
    engine::Assets::SetBuiltinRoot(std::filesystem::path(MUSTER_BUILD_DIR) / "builtin");
    engine::Scene& scene = engine::SceneManager::CreateScene("Main");

    harness::OffscreenGl gl;
    if (!gl.Open()) GTEST_SKIP() << "no GL in this environment: " << gl.error();

    // The game's pages: one flat orange screen on a high canvas of their own.
    engine::GameObject* pages = engine::GameObject::Create("Canvas", scene);
    pages->AddComponent<engine::ui::Canvas>()->sortingOrder = 5000;
    pages->AddComponent<engine::ui::RectTransform>();
    engine::GameObject* fill = engine::GameObject::Create("fill", pages);
    fill->AddComponent<engine::ui::RectTransform>()->Set({0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {0, 0});
    fill->AddComponent<engine::ui::Image>()->SetColor({1.0f, 0.5f, 0.0f, 1.0f});

    sdk::ads::BannerOptions banner;
    sdk::ads::HouseBannerView::Open(banner);
    auto session = std::make_shared<sdk::ads::HouseAdSession>(std::weak_ptr<sdk::ads::HouseAdNetwork::Core>(),
                                                              AdKind::Rewarded, "R", nlohmann::json::object(),
                                                              15.0f, 3.0f);
    sdk::ads::HouseAdView* view = sdk::ads::HouseAdView::Open(session);
    ASSERT_NE(view, nullptr);
    game.Seconds(0.5);

    engine::render::Image frame;
    ASSERT_TRUE(gl.Shoot(frame, "/tmp/houseadpage.png"));
    EXPECT_EQ(CountOrange(frame, 0, frame.height), 0) << "no pixel of the game shows through";
    // The title's yellow is on screen.
    int yellow = 0;
    for (int y = 0; y < frame.height; ++y)
        for (int x = 0; x < frame.width; ++x) {
            glm::u8vec4 p = frame.At(x, y);
            yellow += p.r > 230 && p.g > 190 && p.b < 90 ? 1 : 0;
        }
    EXPECT_GT(yellow, 1000);

    view->CloseAd();
    game.Frames(2);
    ASSERT_TRUE(gl.Shoot(frame, "/tmp/housebanner.png"));
    // Image rows run top to bottom: the last 50 are the strip, everything above is the game.
    const int h = frame.height;
    EXPECT_EQ(CountOrange(frame, h - 50, h), 0);
    EXPECT_GT(CountOrange(frame, h - 56, h - 52), frame.width * 3);
    EXPECT_EQ(CountOrange(frame, 0, h - 52), frame.width * (h - 52));
}

}  // namespace
