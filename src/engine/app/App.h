// App: the application's start-up, frame loop and teardown, in a window or headless. It owns the window,
// the renderer and the clocks of headless runs; it turns window events (quit, resize, focus, minimise,
// background) into the Runtime's focus and pause, and hands every event to an event sink (input).
// Not the game: the game is started from the scenes and hooks it installs before the first frame.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include <glm/vec2.hpp>

#include "engine/app/CommandLine.h"
#include "engine/app/FramePacer.h"

union SDL_Event;

namespace engine {

class Window;
class ManualClock;
namespace render {
class Renderer;
}

class App {
  public:
    using EventSink = std::function<void(const SDL_Event& event)>;

    // Real frame time is capped at this in a window: a stall (a debugger, a dragged window) must not
    // throw the game a huge step.
    static constexpr float kMaxWindowedDelta = 0.1f;

    App();
    ~App();  // Shutdown() if it was not called
    App(const App&) = delete;
    App& operator=(const App&) = delete;

    // Init, `started` (where the game loads its first scene and installs its hooks), frames until quit
    // (or until --frames have run), Shutdown. Returns the process exit code: 0, or 1 when start-up
    // failed (the one line saying why is logged; `started` is not called then).
    int Run(const AppOptions& options, const std::function<void(App& app)>& started = {});

    // ---- step API (Run is built from these; tests and tools drive them directly) ----
    // Flags and folders (Platform), stored settings, components and the scene loader, then a window with
    // the GL renderer, or headless the null renderer, and audio. False when no window could be opened
    // (InitError() holds the line); nothing is left open then. Initialising twice throws.
    bool Init(const AppOptions& options);
    // One frame: window events, Runtime::Tick, audio, drawing, screenshot requests, buffer swap.
    // Does nothing once the app stopped running.
    void StepFrame();
    // Ends the loop after the current frame.
    void RequestQuit();
    bool IsRunning() const { return running; }
    // OnApplicationQuit, the scenes torn down, stored settings saved and closed, audio closed, renderer
    // before window, SDL quit. Safe to call twice.
    void Shutdown();

    // What the app does with one window or system event (after the event sink saw it): quit, resize,
    // focus gained or lost, minimised or restored, background or foreground. Public so tests can send
    // events to a headless app.
    void HandleEvent(const SDL_Event& event);
    // Focus as the platform reports it: the game clock stands still while unfocused, and losing focus
    // saves the stored settings.
    void SetFocus(bool focused) { ApplyFocus(focused); }
    // Moves the wall clock on without running frames (scripts: the app was closed for a while).
    void AdvanceWallClock(double seconds) { wallOffset += seconds; }
    float FrameDt() const { return options.dt; }

    // Esc and the device's back key call this (once per press, not on key repeat); empty: ignored.
    void SetBackHandler(std::function<void()> handler) { backHandler = std::move(handler); }
    // F11: between a desktop-sized full-screen window and the window as it was.
    void ToggleFullscreen();

    // Receives every polled event (the input layer); empty: none.
    void SetEventSink(EventSink sink) { eventSink = std::move(sink); }

    // After the next frame is drawn (before it is presented) its pixels go to a PNG at `path`; `done`
    // is told whether that worked. Headless (no pixels) it reports false.
    void RequestScreenshot(std::string path, std::function<void(bool saved)> done = {});

    bool IsHeadless() const { return headless; }
    const std::string& InitError() const { return initError; }
    long long FramesRun() const { return framesRun; }
    glm::ivec2 DrawableSize() const;
    // Null when headless.
    Window* GetWindow() const { return window.get(); }
    render::Renderer* GetRenderer() const { return renderer.get(); }
    // The windowed loop's pacing (vsync, the frame cap, hidden and unfocused windows).
    const FramePacer& Pacer() const { return pacer; }
    // Frames drawn so far; a hidden window runs frames without drawing them.
    long long FramesDrawn() const { return framesDrawn; }

  private:
    void ApplyFocus(bool focused);
    void ApplyPaused(bool paused);
    float NextDelta();
    double WallNow() const;

    AppOptions options;
    double wallOffset = 0.0;  // added by AdvanceWallClock
    double utcOffset = 0.0;   // windowed --utc: the given start minus the real clock at start-up
    std::unique_ptr<Window> window;
    std::unique_ptr<render::Renderer> renderer;
    // Headless runs keep real time and wall time in step with the fixed frames, so a run is repeatable.
    std::unique_ptr<ManualClock> headlessRealClock;
    std::unique_ptr<ManualClock> headlessWallClock;
    EventSink eventSink;
    std::function<void()> backHandler;
    struct Screenshot {
        std::string path;
        std::function<void(bool)> done;
    };
    std::optional<Screenshot> screenshot;
    std::string initError;
    double lastFrameRealTime = 0.0;
    FramePacer pacer;
    long lastCycleCpu = 0;  // std::clock() at the last frame's start
    bool lastCycleCounted = false;
    long long framesRun = 0;
    long long framesDrawn = 0;
    bool initialised = false;
    bool running = false;
    bool headless = false;
    bool minimised = false;
    bool windowFocused = true;
};

}  // namespace engine
