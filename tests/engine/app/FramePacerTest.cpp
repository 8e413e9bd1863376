// The windowed loop's pacing: a vsync only claimed is capped, a working one is left alone; an unfocused
// window draws a few frames a second, a hidden one none; and the real loop in an offscreen window.
#include "engine/app/FramePacer.h"

#include <gtest/gtest.h>

#include <SDL2/SDL.h>

#include <chrono>
#include <cstdlib>

#include "AppTestReset.h"
#include "engine/app/App.h"
#include "engine/app/Window.h"
#include "engine/assets/Assets.h"
#include "engine/core/Log.h"

namespace engine {
namespace {

FramePacer Warmed(bool claimed, int refreshHz, double work, int frames = 60) {
    FramePacer pacer;
    pacer.Configure(claimed, refreshHz);
    for (int i = 0; i < frames; ++i) pacer.RecordWork(work);
    return pacer;
}

}  // namespace

TEST(FramePacer, CapsTheRateUnlessTheSwapsAreSeenToWaitForTheDisplay) {
    struct Case {
        const char* what;
        bool claimed;
        int refreshHz;
        double work;  // seconds per frame up to the swap's return
        bool vsync;
        double interval;
    };
    const Case cases[] = {
        {"no vsync, quick frames", false, 60, 0.002, false, FramePacer::kCappedInterval},
        {"vsync claimed, swaps return at once", true, 60, 0.002, false, FramePacer::kCappedInterval},
        {"vsync claimed, refresh unknown, quick", true, 0, 0.003, false, FramePacer::kCappedInterval},
        {"working vsync at 60 Hz", true, 60, 1.0 / 60.0, true, 0.0},
        {"working vsync at 144 Hz", true, 144, 1.0 / 144.0, true, 0.0},
        {"no vsync on a 30 Hz display", false, 30, 0.002, false, 1.0 / 30.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const FramePacer pacer = Warmed(c.claimed, c.refreshHz, c.work);
        EXPECT_EQ(pacer.VsyncInEffect(), c.vsync);
        EXPECT_DOUBLE_EQ(pacer.MinimumInterval(false, true), c.interval);
        // Whatever the vsync, an unfocused or hidden window waits longer, and a hidden one draws nothing.
        EXPECT_DOUBLE_EQ(pacer.MinimumInterval(false, false), FramePacer::kUnfocusedInterval);
        EXPECT_DOUBLE_EQ(pacer.MinimumInterval(true, true), FramePacer::kHiddenInterval);
        EXPECT_FALSE(pacer.ShouldDraw(true));
        EXPECT_TRUE(pacer.ShouldDraw(false));
    }
    // A frame that costs the process more CPU than the budget allows slows the rate down to it.
    FramePacer heavy = Warmed(false, 60, 0.01);
    for (int i = 0; i < 60; ++i) heavy.RecordCpu(0.045);  // 45 ms of the renderer's threads a frame
    EXPECT_NEAR(heavy.MinimumInterval(false, true), 0.045 / FramePacer::kCpuBudget, 1e-9);
    FramePacer heavyWithVsync = Warmed(true, 60, 0.05);
    for (int i = 0; i < 60; ++i) heavyWithVsync.RecordCpu(0.045);
    EXPECT_NEAR(heavyWithVsync.MinimumInterval(false, true), 0.045 / FramePacer::kCpuBudget, 1e-9);
    FramePacer light = Warmed(false, 60, 0.01);
    for (int i = 0; i < 60; ++i) light.RecordCpu(0.002);
    EXPECT_DOUBLE_EQ(light.MinimumInterval(false, true), FramePacer::kCappedInterval);
    // Before enough frames are seen a claim is not believed; a single stall does not make it so.
    EXPECT_FALSE(Warmed(true, 60, 1.0 / 60.0, 5).VsyncInEffect());
    FramePacer stalled = Warmed(true, 60, 0.002);
    stalled.RecordWork(30.0);
    EXPECT_FALSE(stalled.VsyncInEffect());
}

class PacedWindow : public ::testing::Test {
  protected:
    void SetUp() override {
        setenv("SDL_VIDEODRIVER", "offscreen", 1);
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        folder = testing::ResetAppState(::testing::UnitTest::GetInstance()->current_test_info()->name());
        options.dataDir = folder.string();
        options.width = 135;
        options.height = 240;
    }
    void TearDown() override {
        app.Shutdown();
        std::filesystem::remove_all(folder);
    }
    double SecondsFor(int frames) {
        const auto start = std::chrono::steady_clock::now();
        for (int i = 0; i < frames; ++i) app.StepFrame();
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    static SDL_Event WindowEvent(SDL_WindowEventID id) {
        SDL_Event event{};
        event.type = SDL_WINDOWEVENT;
        event.window.event = static_cast<Uint8>(id);
        return event;
    }
    std::filesystem::path folder;
    AppOptions options;
    App app;
};

// The offscreen driver has no display to wait for: without the cap this tiny window runs hundreds of
// frames a second. Only lower bounds on time are asserted, which a slow machine cannot break.
TEST_F(PacedWindow, TheOffscreenWindowIsCappedAndAHiddenOneStopsDrawing) {
    ASSERT_TRUE(app.Init(options)) << app.InitError();
    EXPECT_FALSE(app.Pacer().VsyncInEffect());
    EXPECT_GE(SecondsFor(30), 29 * FramePacer::kCappedInterval);

    app.HandleEvent(WindowEvent(SDL_WINDOWEVENT_FOCUS_LOST));
    EXPECT_GE(SecondsFor(3), 2 * FramePacer::kUnfocusedInterval);
    app.HandleEvent(WindowEvent(SDL_WINDOWEVENT_FOCUS_GAINED));

    const long long drawn = app.FramesDrawn();
    app.HandleEvent(WindowEvent(SDL_WINDOWEVENT_HIDDEN));
    EXPECT_GE(SecondsFor(3), 2 * FramePacer::kHiddenInterval);
    EXPECT_EQ(app.FramesDrawn(), drawn) << "a hidden window draws nothing";
    EXPECT_EQ(app.FramesRun(), 36);
    // A screenshot asked for while hidden is still taken.
    bool saved = false;
    app.RequestScreenshot((folder / "hidden.png").string(), [&](bool ok) { saved = ok; });
    app.StepFrame();
    EXPECT_TRUE(saved);
    app.HandleEvent(WindowEvent(SDL_WINDOWEVENT_SHOWN));
    app.StepFrame();
    EXPECT_EQ(app.FramesDrawn(), drawn + 2);
}

TEST_F(PacedWindow, TheWindowGetsTheGamesIconAndAMissingOneIsOnlyAWarning) {
    Assets::SetBuiltinRoot(std::filesystem::path(MUSTER_BUILD_DIR) / "builtin");
    {
        LogCapture log;
        ASSERT_TRUE(app.Init(options)) << app.InitError();
        EXPECT_FALSE(log.Contains("no icon"));
        EXPECT_TRUE(log.Contains(LogLevel::Info, "window: icon")) << "the built-in Icons/AppIcon.png";
        EXPECT_TRUE(log.Contains("AppIcon.png"));
    }
    LogCapture log;
    EXPECT_FALSE(app.GetWindow()->SetIcon((folder / "missing.png").string()));
    EXPECT_TRUE(log.Contains(LogLevel::Warning, "window: no icon"));
    Assets::SetBuiltinRoot(std::filesystem::path());
}

TEST_F(PacedWindow, EscAndBackCallTheBackHandlerOncePerPressAndF11TogglesFullScreen) {
    ASSERT_TRUE(app.Init(options)) << app.InitError();
    int backs = 0;
    app.SetBackHandler([&] { ++backs; });
    auto key = [](SDL_Keycode code, int repeat) {
        SDL_Event event{};
        event.type = SDL_KEYDOWN;
        event.key.keysym.sym = code;
        event.key.repeat = static_cast<Uint8>(repeat);
        return event;
    };
    app.HandleEvent(key(SDLK_ESCAPE, 0));
    app.HandleEvent(key(SDLK_ESCAPE, 1));  // held down: not another press
    app.HandleEvent(key(SDLK_AC_BACK, 0));
    app.HandleEvent(key(SDLK_a, 0));
    EXPECT_EQ(backs, 2);

    ASSERT_NE(app.GetWindow(), nullptr);
    EXPECT_FALSE(app.GetWindow()->IsFullscreen());
    app.HandleEvent(key(SDLK_F11, 0));
    EXPECT_TRUE(app.GetWindow()->IsFullscreen());
    app.HandleEvent(key(SDLK_F11, 0));
    EXPECT_FALSE(app.GetWindow()->IsFullscreen());
}

}  // namespace engine
