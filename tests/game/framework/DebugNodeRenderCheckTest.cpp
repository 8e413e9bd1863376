// Draws the log panel's full view with an info line, a warning and an error through the GL back end in
// an offscreen window, writes /tmp/debugnode.png for a person to look at, and checks that the warning
// row has yellow text and the error row red text.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "engine/app/Platform.h"
#include "engine/assets/Assets.h"
#include "engine/core/Log.h"
#include "engine/core/SceneManager.h"
#include "engine/render/Image.h"
#include "engine/render/RenderSystem.h"
#include "engine/ui/RectTransform.h"
#include "game/framework/DebugNode.h"
#include "harness/GameHarness.h"
#include "harness/OffscreenGl.h"

namespace {

// Pixels of a row's screen rect that are clearly of one hue.
struct Hues {
    int yellow = 0;
    int red = 0;
};

Hues CountHues(const engine::render::Image& image, engine::GameObject& row) {
    auto corners = row.GetComponent<engine::ui::RectTransform>()->GetWorldCorners();
    Hues hues;
    for (int y = static_cast<int>(corners[0].y); y < static_cast<int>(corners[2].y); ++y) {
        for (int x = static_cast<int>(corners[0].x); x < static_cast<int>(corners[2].x); ++x) {
            if (x < 0 || y < 0 || x >= image.width || y >= image.height) continue;
            glm::u8vec4 p = image.At(x, image.height - 1 - y);
            if (p.r > 180 && p.g > 180 && p.b < 90) ++hues.yellow;
            if (p.r > 180 && p.g < 70 && p.b < 70) ++hues.red;
        }
    }
    return hues;
}

TEST(DebugNodeRenderCheck, WarningsAreYellowAndErrorsRedOnScreen) {
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    engine::LogCapture quiet;
    harness::GameHarness game;
    engine::Platform::SetFlags(true, false);
    engine::Assets::SetBuiltinRoot(std::filesystem::path(MUSTER_BUILD_DIR) / "builtin");
    engine::SceneManager::CreateScene("Main");

    harness::OffscreenGl gl;
    if (!gl.Open()) GTEST_SKIP() << "no GL in this environment: " << gl.error();

    DebugNode* node = DebugNode::CreateIfDevelopment();
    ASSERT_NE(node, nullptr);
    game.Frames(1);
    ASSERT_TRUE(game.Tap("DebugNode/Node/debugPanel/btn")) << game.LastFailure();
    engine::Log::Info("vok loaded 40 stages and 24 fighters; stage 1, gold 200");
    engine::Log::Warning("vok the plane has no path yet");
    engine::Log::Error("vok model Role/201 is missing");
    game.Seconds(0.3);

    engine::render::Image frame;
    ASSERT_TRUE(gl.Shoot(frame, "/tmp/debugnode.png"));

    std::vector<engine::GameObject*> rows = node->Rows();
    ASSERT_EQ(rows.size(), 3u);
    Hues info = CountHues(frame, *rows[0]);
    Hues warning = CountHues(frame, *rows[1]);
    Hues error = CountHues(frame, *rows[2]);
    EXPECT_EQ(info.yellow + info.red, 0);
    EXPECT_GT(warning.yellow, 20);
    EXPECT_EQ(warning.red, 0);
    EXPECT_GT(error.red, 20);
    EXPECT_EQ(error.yellow, 0);
}

}  // namespace
