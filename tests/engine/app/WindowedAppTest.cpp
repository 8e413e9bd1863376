// The App in a real (offscreen) window: the render check scene drawn and saved, events reaching the sink,
// the system clipboard.
#include <gtest/gtest.h>

#include <SDL2/SDL.h>
#include <stb/stb_image.h>

#include <cstdlib>

#include "AppTestReset.h"
#include "engine/app/App.h"
#include "engine/app/Window.h"
#include "engine/core/Log.h"
#include "engine/render/Renderer.h"

namespace engine {
namespace {

// Prepares the options and a data folder but leaves Init to each test. Screenshots and the app's
// data go into that folder, which is deleted afterwards.
class WindowedAppTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // Both drivers must be chosen before Init starts SDL, so that the tests need neither a
        // display nor a sound device.
        setenv("SDL_VIDEODRIVER", "offscreen", 1);
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        // The folder is named after the running test, which keeps the tests' files apart.
        folder = testing::ResetAppState(::testing::UnitTest::GetInstance()->current_test_info()->name());
        options.dataDir = folder.string();
        options.width = 270;
        options.height = 480;
    }
    void TearDown() override {
        // The app is shut down before its data folder is deleted. For the clipboard test this is a
        // second Shutdown, so repeating the call has to be harmless.
        app.Shutdown();
        std::filesystem::remove_all(folder);
    }
    std::filesystem::path folder;
    AppOptions options;
    App app;
};

TEST_F(WindowedAppTest, DrawsTheRenderCheckSceneIntoAScreenshot) {
    ASSERT_TRUE(app.Init(options)) << app.InitError();
    ASSERT_NE(app.GetWindow(), nullptr);
    EXPECT_EQ(app.GetRenderer()->Name(), "gl");
    SceneManager::LoadScene("RenderCheck");
    const std::string path = (folder / "render-check.png").string();
    int reports = 0;
    bool saved = false;
    // This only files the request; the callback reports during the next StepFrame. It writes to
    // locals by reference, so that frame must be stepped before the test returns.
    app.RequestScreenshot(path, [&](bool ok) {
        ++reports;
        saved = ok;
    });
    app.StepFrame();
    EXPECT_EQ(reports, 1);
    // Stops the test here on failure, because everything below reads the saved file.
    ASSERT_TRUE(saved);
    app.StepFrame();  // the request was for one frame only
    EXPECT_EQ(reports, 1);
    if (const char* keep = std::getenv("MUSTER_KEEP_SCREENSHOT"))
        std::filesystem::copy_file(path, keep, std::filesystem::copy_options::overwrite_existing);

    int width = 0, height = 0, channels = 0;
    // The final 4 makes stb deliver four bytes per pixel whatever the file holds, and the offsets
    // below rely on that. The channels variable receives the file's own count.
    unsigned char* pixels = stbi_load(path.c_str(), &width, &height, &channels, 4);
    ASSERT_NE(pixels, nullptr);
    EXPECT_EQ(width, 270);
    EXPECT_EQ(height, 480);
    // Rows run from the top, so y = 0 is the upper edge. The middle pixel (135, 240) starts at
    // byte (240 * 270 + 135) * 4 = 259740.
    auto at = [&](int x, int y) {
        const unsigned char* p = pixels + (static_cast<size_t>(y) * width + x) * 4;
        return glm::ivec3(p[0], p[1], p[2]);
    };
    // The camera looks at the origin, where the red box stands: the middle of the picture is red.
    glm::ivec3 middle = at(width / 2, height / 2);
    EXPECT_GT(middle.r, middle.g + 60) << middle.r << "," << middle.g << "," << middle.b;
    EXPECT_GT(middle.r, middle.b + 60);
    // The top edge is the sky's top colour (0.42, 0.68, 0.98).
    glm::ivec3 sky = at(width / 2, 0);
    // The expected values are the sky colour times 255: 0.42 gives 107, 0.68 gives 173 and 0.98
    // gives 250. Each may be off by up to 12.
    EXPECT_NEAR(sky.r, 107, 12);
    EXPECT_NEAR(sky.g, 173, 12);
    EXPECT_NEAR(sky.b, 250, 12);
    // The warm ground fills the bottom edge.
    glm::ivec3 ground = at(width / 2, height - 1);
    EXPECT_GT(ground.r, ground.b + 30);
    stbi_image_free(pixels);
}

TEST_F(WindowedAppTest, PolledEventsReachTheSinkAndQuitEndsTheLoop) {
    ASSERT_TRUE(app.Init(options)) << app.InitError();
    std::vector<Uint32> seen;
    app.SetEventSink([&](const SDL_Event& event) { seen.push_back(event.type); });
    SDL_Event user{};
    user.type = SDL_USEREVENT;
    SDL_PushEvent(&user);
    app.StepFrame();
    // Searched for rather than compared with the whole list, because SDL may queue window events
    // of its own in the same frame.
    EXPECT_NE(std::find(seen.begin(), seen.end(), static_cast<Uint32>(SDL_USEREVENT)), seen.end());
    EXPECT_TRUE(app.IsRunning());
    SDL_Event quit{};
    quit.type = SDL_QUIT;
    SDL_PushEvent(&quit);
    app.StepFrame();
    EXPECT_FALSE(app.IsRunning());
    // The quit event ends the loop but is still handed to the sink, and nothing is delivered after
    // it.
    EXPECT_EQ(seen.back(), static_cast<Uint32>(SDL_QUIT));
}

TEST_F(WindowedAppTest, ClipboardGoesThroughTheWindowSystemAndBackToTheAppAfterwards) {
    ASSERT_TRUE(app.Init(options)) << app.InitError();
    Platform::SetClipboard("copied in a window");
    EXPECT_EQ(Platform::GetClipboard(), "copied in a window");
    // From here on there is no window. Setting and reading the clipboard must keep working on the
    // app's side.
    app.Shutdown();
    Platform::SetClipboard("headless copy");
    EXPECT_EQ(Platform::GetClipboard(), "headless copy");
}

TEST_F(WindowedAppTest, ScreenSizeIsTheDrawableSize) {
    ASSERT_TRUE(app.Init(options)) << app.InitError();
    EXPECT_EQ(app.DrawableSize(), glm::ivec2(270, 480));
    EXPECT_EQ(Platform::ScreenSize(), glm::ivec2(270, 480));
    SDL_SetWindowSize(app.GetWindow()->Handle(), 300, 400);
    app.StepFrame();
    // Compared with what the window reports, not with 300x400, so the check holds even if the
    // window system grants another size. The frame in between gives the app a chance to pick up
    // the change.
    EXPECT_EQ(Platform::ScreenSize(), app.GetWindow()->DrawableSize());
}

}  // namespace
}  // namespace engine
