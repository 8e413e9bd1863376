#include "engine/app/App.h"

#include "engine/app/EngineModules.h"
#include "engine/assets/Assets.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <ctime>
#include <stdexcept>
#include <thread>

#include <SDL.h>

#include "engine/app/Platform.h"
#include "engine/app/SceneLoader.h"
#include "engine/app/Window.h"
#include "engine/audio/AudioSystem.h"
#include "engine/core/Log.h"
#include "engine/core/Runtime.h"
#include "engine/core/Time.h"
#include "engine/input/Input.h"
#include "engine/render/GlRenderer.h"
#include "engine/render/NullRenderer.h"
#include "engine/render/RenderSystem.h"
#include "engine/render/components/RenderComponents.h"
#include "engine/storage/StoredSettings.h"

namespace engine {
namespace {

double SystemUtcNow() {
    return std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
}

}  // namespace

namespace {

// "no display: video driver unavailable (x)" -> "muster: no display (video driver unavailable (x)): ..."
std::string StartFailureLine(const std::string& windowError) {
    const std::string prefix = "no display: ";
    std::string reason = windowError;
    if (reason.rfind(prefix, 0) == 0) reason = reason.substr(prefix.size());
    return "muster: no display (" + reason + "): run with --headless, or under xvfb-run";
}

}  // namespace

App::App() = default;

App::~App() {
    Shutdown();
}

int App::Run(const AppOptions& runOptions, const std::function<void(App&)>& started) {
    if (!Init(runOptions)) return 1;
    if (started) started(*this);
    while (running) StepFrame();
    Shutdown();
    return 0;
}

bool App::Init(const AppOptions& runOptions) {
    if (initialised) throw std::logic_error("App::Init called twice: Shutdown() first");
    options = runOptions;
    headless = options.headless;
    initError.clear();
    framesRun = 0;
    framesDrawn = 0;
    minimised = false;
    windowFocused = true;

    // The window first: when it cannot open, nothing else has been touched.
    if (!headless) {
        WindowOptions windowOptions;
        windowOptions.width = options.width;
        windowOptions.height = options.height;
        WindowOpenResult opened = Window::Open(windowOptions);
        if (!opened.window) {
            initError = StartFailureLine(opened.error);
            Log::Error(initError);
            return false;
        }
        renderer = render::CreateGlRenderer();
        if (!renderer) {
            initError = "muster: no usable OpenGL renderer on this display: run with --headless";
            Log::Error(initError);
            return false;
        }
        window = std::move(opened.window);
        window->SetIcon((Platform::DataPath() / "Icons" / "AppIcon.png").string());
        pacer.Configure(window->VsyncEnabled(), window->RefreshRate());
    } else {
        renderer = std::make_unique<render::NullRenderer>();
    }
    initialised = true;
    running = true;

    Platform::SetFlags(options.development, options.editor);
    if (options.dataDir) Platform::SetPersistentDataPath(*options.dataDir);
    Platform::SetWindowAvailable(window != nullptr);
    Platform::SetScreenSize(window ? window->DrawableSize() : glm::ivec2(options.width, options.height));

    if (headless) {
        headlessRealClock = std::make_unique<ManualClock>(0.0);
        Time::SetMonotonicClock(headlessRealClock->Source());
        if (options.utc) headlessWallClock = std::make_unique<ManualClock>(*options.utc);
    } else if (options.utc) {
        // The given start, then real time from there.
        utcOffset = *options.utc - SystemUtcNow();
    }
    wallOffset = 0.0;
    WallClock::SetSource([this] { return WallNow() + wallOffset; });
    lastFrameRealTime = Time::realtimeSinceStartup();

    StoredSettings::Open(SettingsDatabaseIn(Platform::PersistentDataPath()));

    InstallEngineModules();
    InstallBuiltinSceneLoader();
    if (!eventSink) eventSink = [](const SDL_Event& event) { Input::HandleSdlEvent(event); };
    if (window)
        Input::SetScreenSize(window->Size(), window->DrawableSize());
    else
        Input::SetScreenSize(Platform::ScreenSize());
    render::RenderSystem::SetRenderer(renderer.get());

    AudioSystem::Open(headless ? AudioBackend::Null : AudioBackend::Sdl);
    Log::Info(std::string("muster ") + std::string(Platform::VersionText()) + ": " +
              (headless ? std::string("headless") : "window, " + window->GlVersion()));
    return true;
}

double App::WallNow() const {
    return headlessWallClock ? headlessWallClock->Now() : SystemUtcNow() + utcOffset;
}

float App::NextDelta() {
    if (headless) {
        headlessRealClock->Advance(options.dt);
        if (headlessWallClock) headlessWallClock->Advance(options.dt);
        return options.dt;
    }
    // A script counts its waits in frame steps: a windowed run that plays one (screenshots) steps the
    // game by the same fixed amount, whatever the real frame took.
    if (options.script) return options.dt;
    double now = Time::realtimeSinceStartup();
    double elapsed = now - lastFrameRealTime;
    lastFrameRealTime = now;
    if (!std::isfinite(elapsed) || elapsed < 0.0) elapsed = 0.0;
    return static_cast<float>(std::min(elapsed, static_cast<double>(kMaxWindowedDelta)));
}

void App::StepFrame() {
    if (!running) return;
    const auto frameStart = std::chrono::steady_clock::now();
    // The GL driver may finish a frame's drawing on its own threads after the swap, so a frame's CPU
    // cost is what the process used from one frame's start to the next.
    const std::clock_t cpuStart = std::clock();
    if (window && lastCycleCounted) pacer.RecordCpu(double(cpuStart - lastCycleCpu) / CLOCKS_PER_SEC);
    lastCycleCpu = cpuStart;
    lastCycleCounted = false;
    if (window) {
        SDL_Event event;
        while (SDL_PollEvent(&event) != 0) {
            if (eventSink) eventSink(event);
            HandleEvent(event);
        }
    }
    float dt = NextDelta();
    Runtime::Tick(dt);
    AudioSystem::Device().Update(dt);

    // A hidden window shows nothing: its frames tick without drawing, unless a picture is wanted.
    const bool draw = !window || screenshot || pacer.ShouldDraw(minimised);
    if (draw) {
        // Headless nothing is drawn or read back: the whole render phase (layout and meshes of the
        // pages, world submissions) would be work for no one. UI layout still runs where input needs it.
        if (!headless) render::RenderSystem::RenderFrame(DrawableSize());
        if (screenshot) {
            Screenshot request = std::move(*screenshot);
            screenshot.reset();
            bool saved = renderer && renderer->SaveScreenshot(request.path);
            if (request.done) request.done(saved);
        }
        // The swap waits for the previous frame's fence: at most one frame is in flight.
        if (window) window->Swap();
        ++framesDrawn;
    }
    // Headless or scripted, every background load started this frame is read and
    // decoded now, so it completes in the next frame: runs are repeatable.
    if (headless || options.script) Assets::WaitForBackgroundWork();
    ++framesRun;
    if (options.frames && framesRun >= *options.frames) running = false;

    // Scripts step by a fixed amount and want their pictures soon; a player's window waits instead of
    // spinning a core on frames nobody can see.
    if (window && !options.script && options.pace && running) {
        const std::chrono::duration<double> work = std::chrono::steady_clock::now() - frameStart;
        if (draw && !minimised && windowFocused) {
            pacer.RecordWork(work.count());
            lastCycleCounted = true;
        }
        const double interval = pacer.MinimumInterval(minimised, windowFocused);
        if (interval > 0.0)
            std::this_thread::sleep_until(frameStart +
                                          std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                                              std::chrono::duration<double>(interval)));
    }
}

void App::RequestQuit() {
    running = false;
}

void App::RequestScreenshot(std::string path, std::function<void(bool)> done) {
    screenshot = Screenshot{std::move(path), std::move(done)};
}

glm::ivec2 App::DrawableSize() const {
    return window ? window->DrawableSize() : Platform::ScreenSize();
}

void App::ApplyFocus(bool focused) {
    if (Runtime::HasFocus() == focused) return;
    Runtime::SetFocus(focused);
    // Losing focus may be the last thing the app sees before it is killed.
    if (!focused) StoredSettings::Save();
}

void App::ApplyPaused(bool paused) {
    if (Runtime::IsPaused() == paused) return;
    Runtime::SetPaused(paused);
    if (paused) StoredSettings::Save();
}

void App::HandleEvent(const SDL_Event& event) {
    switch (event.type) {
        case SDL_QUIT:
        case SDL_APP_TERMINATING:
            RequestQuit();
            break;
        case SDL_APP_WILLENTERBACKGROUND:
            ApplyPaused(true);
            break;
        case SDL_APP_DIDENTERFOREGROUND:
            ApplyPaused(false);
            break;
        case SDL_KEYDOWN:
            if (event.key.repeat != 0) break;
            if (event.key.keysym.sym == SDLK_ESCAPE || event.key.keysym.sym == SDLK_AC_BACK) {
                if (backHandler) backHandler();
            } else if (event.key.keysym.sym == SDLK_F11) {
                ToggleFullscreen();
            }
            break;
        case SDL_WINDOWEVENT:
            switch (event.window.event) {
                case SDL_WINDOWEVENT_FOCUS_GAINED:
                    windowFocused = true;
                    ApplyFocus(true);
                    break;
                case SDL_WINDOWEVENT_FOCUS_LOST:
                    windowFocused = false;
                    ApplyFocus(false);
                    break;
                case SDL_WINDOWEVENT_MINIMIZED:
                case SDL_WINDOWEVENT_HIDDEN:
                    minimised = true;
                    ApplyPaused(true);
                    break;
                case SDL_WINDOWEVENT_RESTORED:
                case SDL_WINDOWEVENT_SHOWN:
                    minimised = false;
                    ApplyPaused(false);
                    break;
                case SDL_WINDOWEVENT_SIZE_CHANGED:
                case SDL_WINDOWEVENT_RESIZED:
                    if (window) {
                        Platform::SetScreenSize(window->DrawableSize());
                        Input::SetScreenSize(window->Size(), window->DrawableSize());
                    }
                    break;
                case SDL_WINDOWEVENT_CLOSE:
                    RequestQuit();
                    break;
                default:
                    break;
            }
            break;
        default:
            break;
    }
}

void App::ToggleFullscreen() {
    if (window) window->SetFullscreen(!window->IsFullscreen());
}

void App::Shutdown() {
    if (!initialised) return;
    initialised = false;
    running = false;
    Runtime::Quit();
    Runtime::Shutdown();
    StoredSettings::Close();
    AudioSystem::Close();
    render::RenderSystem::SetRenderer(nullptr);
    renderer.reset();
    bool hadWindow = window != nullptr;
    window.reset();
    Platform::SetWindowAvailable(false);
    if (headless) Time::SetMonotonicClock({});
    WallClock::SetSource({});
    headlessRealClock.reset();
    headlessWallClock.reset();
    if (hadWindow || SDL_WasInit(0) != 0) SDL_Quit();
}

}  // namespace engine
