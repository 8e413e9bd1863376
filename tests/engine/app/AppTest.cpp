// The frame loop: fixed steps headless, focus and pause from window events, start-up without a display.
#include "engine/app/App.h"

#include <gtest/gtest.h>

#include <SDL2/SDL.h>

#include <cstdlib>
#include <vector>

#include "AppTestReset.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"

namespace engine {
namespace {

// Records what the frame loop and the host deliver to a component.
class Recorder final : public Component {
    // The macro takes the class name and stands first in the class; the other component in these
    // tests does the same.
    MUSTER_COMPONENT(Recorder)

  public:
    // One entry is added per Update, so the size tells how many frames reached the component and
    // back() is the latest step, which may be zero.
    std::vector<float> deltas;
    std::vector<bool> focus;
    std::vector<bool> pause;

  protected:
    void Update(float dt) override { deltas.push_back(dt); }
    void OnApplicationFocus(bool hasFocus) override { focus.push_back(hasFocus); }
    void OnApplicationPause(bool paused) override { pause.push_back(paused); }
};

// Each test fills in options and then calls Init or Run itself, so a setting changed afterwards
// would come too late. TearDown runs for tests that have already shut the app down and for those
// whose start failed, so Shutdown has to cope with both.
class AppTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // The test's own name becomes part of the folder name, which keeps the stored settings of
        // one test apart from another's.
        dataDir = testing::ResetAppState(::testing::UnitTest::GetInstance()->current_test_info()->name());
        options.headless = true;
        options.dataDir = dataDir.string();
    }
    void TearDown() override {
        // The app goes first, because its stored settings live in the folder that is removed next.
        app.Shutdown();
        std::filesystem::remove_all(dataDir);
    }

    std::filesystem::path dataDir;
    AppOptions options;
    App app;
};

SDL_Event WindowEvent(SDL_WindowEventID id) {
    // The braces zero the whole event, so fields a test does not set hold no leftover values.
    SDL_Event event{};
    event.type = SDL_WINDOWEVENT;
    // SDL keeps the window event's kind in a Uint8 inside the event, apart from the outer type,
    // hence the cast from the enum.
    event.window.event = static_cast<Uint8>(id);
    return event;
}

SDL_Event AppEvent(SDL_EventType type) {
    SDL_Event event{};
    event.type = type;
    return event;
}

TEST_F(AppTest, HeadlessRunsExactlyTheGivenFramesAtTheFixedStep) {
    options.dt = 0.02f;
    // 50 frames of 0.02 s add up to the 1.0 s expected of both clocks below.
    options.frames = 50;
    ASSERT_TRUE(app.Init(options));
    auto* recorder = GameObject::Create("Recorder")->AddComponent<Recorder>();
    while (app.IsRunning()) app.StepFrame();

    EXPECT_EQ(app.FramesRun(), 50);
    EXPECT_EQ(Time::frameCount(), 50);
    EXPECT_NEAR(Time::time(), 1.0f, 1e-4f);
    // Real time follows the fixed steps too, so a headless run is repeatable.
    EXPECT_NEAR(Time::realtimeSinceStartup(), 1.0, 1e-5);
    // The size is asserted first, since an empty list would let the loop below pass without
    // checking anything.
    ASSERT_EQ(recorder->deltas.size(), 50u);
    for (float dt : recorder->deltas) EXPECT_FLOAT_EQ(dt, 0.02f);

    // A stopped app runs no more frames.
    app.StepFrame();
    EXPECT_EQ(Time::frameCount(), 50);
}

// Run tears the scenes down before it returns, so this one reports into the test's own variables.
class QuitWatch final : public Component {
    MUSTER_COMPONENT(QuitWatch)

  public:
    // Both pointers must be set before the first frame, as Update and the quit callback use them
    // unchecked. They point at locals of the test, which outlive Run.
    int* updates = nullptr;
    int* updatesAtQuit = nullptr;

  protected:
    void Update(float) override { ++*updates; }
    // Copying the count at this moment shows how many updates came before the quit.
    void OnApplicationQuit() override { *updatesAtQuit = *updates; }
};

TEST_F(AppTest, RunReturnsZeroAfterTheFramesAndDeliversQuitToComponents) {
    options.frames = 3;
    int updates = 0;
    // Starts at -1 so that a quit never delivered differs from one delivered before any update,
    // which would give 0.
    int updatesAtQuit = -1;
    // Run calls the function once the app is running but before frame one, so the component
    // created there sees all 3 frames.
    EXPECT_EQ(app.Run(options,
                      [&](App& running) {
                          EXPECT_TRUE(running.IsRunning());
                          EXPECT_EQ(running.FramesRun(), 0);
                          auto* watch = GameObject::Create("Watch")->AddComponent<QuitWatch>();
                          watch->updates = &updates;
                          watch->updatesAtQuit = &updatesAtQuit;
                      }),
              0);
    EXPECT_EQ(updatesAtQuit, 3);
    EXPECT_FALSE(app.IsRunning());
    EXPECT_FALSE(StoredSettings::IsOpen());
}

TEST_F(AppTest, LosingFocusStopsTheGameClockAndSavesTheStoredSettings) {
    options.dt = 0.1f;
    ASSERT_TRUE(app.Init(options));
    auto* recorder = GameObject::Create("Recorder")->AddComponent<Recorder>();
    app.StepFrame();
    // Leaves a change unsaved, so the check after the focus event proves that the event itself
    // caused the save.
    StoredSettings::SetInt("coins", 42);
    ASSERT_TRUE(StoredSettings::HasUnsavedChanges());

    app.HandleEvent(WindowEvent(SDL_WINDOWEVENT_FOCUS_LOST));
    EXPECT_FALSE(StoredSettings::HasUnsavedChanges());
    EXPECT_EQ(recorder->focus, std::vector<bool>{false});
    // Frames still run without focus and components are still updated, but with a step of zero, so
    // the clock stays at this value.
    float frozen = Time::time();
    for (int i = 0; i < 5; ++i) app.StepFrame();
    EXPECT_FLOAT_EQ(Time::time(), frozen);
    EXPECT_FLOAT_EQ(recorder->deltas.back(), 0.0f);

    app.HandleEvent(WindowEvent(SDL_WINDOWEVENT_FOCUS_GAINED));
    app.StepFrame();
    // One step of 0.1 s is added and no more: the five frames spent without focus are not made up.
    EXPECT_NEAR(Time::time(), frozen + 0.1f, 1e-5f);
    EXPECT_EQ(recorder->focus, (std::vector<bool>{false, true}));

    // What was saved is on disk: a fresh store reads it back.
    app.Shutdown();
    StoredSettings::ResetForTests();
    // The store was reset and is opened again on the same database, so the 42 read below has to
    // come from the file.
    ASSERT_TRUE(StoredSettings::Open(SettingsDatabaseIn(dataDir)));
    EXPECT_EQ(StoredSettings::GetInt("coins"), 42);
}

TEST_F(AppTest, MinimisingOrBackgroundPausesUntilRestored) {
    // Each row pairs an event that must pause the app with the one that must undo it.
    struct Case {
        const char* name;
        SDL_Event stop;
        SDL_Event resume;
    };
    const Case cases[] = {
        {"minimise", WindowEvent(SDL_WINDOWEVENT_MINIMIZED), WindowEvent(SDL_WINDOWEVENT_RESTORED)},
        {"hide", WindowEvent(SDL_WINDOWEVENT_HIDDEN), WindowEvent(SDL_WINDOWEVENT_SHOWN)},
        {"background", AppEvent(SDL_APP_WILLENTERBACKGROUND), AppEvent(SDL_APP_DIDENTERFOREGROUND)},
    };
    options.dt = 0.05f;
    ASSERT_TRUE(app.Init(options));
    auto* recorder = GameObject::Create("Recorder")->AddComponent<Recorder>();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // One recorder serves all rows, so the entries of the row before would spoil the exact
        // comparison at the end.
        recorder->pause.clear();
        app.StepFrame();
        // Gives the stop event something to save in every round.
        StoredSettings::SetString("last", c.name);
        app.HandleEvent(c.stop);
        EXPECT_TRUE(Runtime::IsPaused());
        EXPECT_FALSE(StoredSettings::HasUnsavedChanges());
        float frozen = Time::time();
        app.StepFrame();
        app.StepFrame();
        EXPECT_FLOAT_EQ(Time::time(), frozen);
        // A repeated event changes nothing and is not delivered twice.
        app.HandleEvent(c.stop);
        app.HandleEvent(c.resume);
        EXPECT_FALSE(Runtime::IsPaused());
        app.StepFrame();
        // Two frames ran while paused and one after, yet the clock moves by a single 0.05 s step.
        EXPECT_NEAR(Time::time(), frozen + 0.05f, 1e-5f);
        // The stop event was sent twice and the resume once, but the component hears one pause and
        // one resume.
        EXPECT_EQ(recorder->pause, (std::vector<bool>{true, false}));
    }
}

TEST_F(AppTest, QuitEventsEndTheLoop) {
    // Each event gets an app of its own, as the first event leaves its app stopped. The local app
    // is shut down before the next round starts another.
    for (SDL_Event event : {AppEvent(SDL_QUIT), WindowEvent(SDL_WINDOWEVENT_CLOSE)}) {
        App local;
        ASSERT_TRUE(local.Init(options));
        local.StepFrame();
        EXPECT_TRUE(local.IsRunning());
        local.HandleEvent(event);
        EXPECT_FALSE(local.IsRunning());
        local.Shutdown();
    }
}

TEST_F(AppTest, HeadlessScreenIsTheConfiguredSize) {
    options.width = 768;
    options.height = 1024;
    ASSERT_TRUE(app.Init(options));
    EXPECT_EQ(app.DrawableSize(), glm::ivec2(768, 1024));
    EXPECT_EQ(Platform::ScreenSize(), glm::ivec2(768, 1024));
    // 768 by 1024 is three to four, the shape that counts as a tablet.
    EXPECT_TRUE(Platform::IsTablet());
    EXPECT_EQ(app.GetWindow(), nullptr);
    EXPECT_EQ(app.GetRenderer()->Name(), "null");
    // A headless frame has no pixels to save.
    bool reported = true;
    // The flag starts true, so finding it false after the frame proves that the callback ran and
    // reported a failure.
    app.RequestScreenshot((dataDir / "none.png").string(), [&](bool saved) { reported = saved; });
    LogCapture log;
    app.StepFrame();
    EXPECT_FALSE(reported);
}

TEST_F(AppTest, InitialisingTwiceIsAProgrammingError) {
    ASSERT_TRUE(app.Init(options));
    // There was no Shutdown in between, so the second call must throw, not start again or return
    // false.
    EXPECT_THROW(app.Init(options), std::logic_error);
}

TEST_F(AppTest, NoDisplayGivesOneClearLineAndAFailingExitCode) {
    // SDL has no driver of this name, so the start fails even on a machine with a display. The
    // last argument replaces a value already set.
    setenv("SDL_VIDEODRIVER", "nosuchdriver", 1);
    options.headless = false;
    LogCapture log;
    bool started = false;
    // The setup function must not be called when the start fails, since there is no running app to
    // hand it.
    EXPECT_EQ(app.Run(options, [&](App&) { started = true; }), 1);
    EXPECT_FALSE(started);
    EXPECT_EQ(app.InitError(),
              "muster: no display (video driver unavailable (nosuchdriver not available)): run with "
              "--headless, or under xvfb-run");
    // Exactly one error: the failure must not be logged again on its way out of Run.
    EXPECT_EQ(log.Count(LogLevel::Error), 1);
    EXPECT_TRUE(log.Contains(LogLevel::Error, "run with --headless, or under xvfb-run"));
    EXPECT_FALSE(app.IsRunning());
    // Nothing was left half open: the stored settings were never opened.
    EXPECT_FALSE(StoredSettings::IsOpen());
}

}  // namespace
}  // namespace engine
