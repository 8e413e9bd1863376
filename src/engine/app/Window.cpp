/*
 * Opens an SDL2 window with an OpenGL context, then presents frames on it and answers questions
 * about it. Open checks for a display, starts SDL video and walks a list of context requests until
 * one succeeds, so the other methods use the window and context handles without testing them. A
 * failure on that path comes back as one line of text in the result. Swap hands a fence from one
 * call to the next to limit how far the CPU runs ahead. The GL calls need the context current on
 * the calling thread, which Open arranges for its caller.
 */
#include "engine/app/Window.h"

#include <cstdlib>

#include <vector>

#include <SDL.h>
#include <epoxy/gl.h>
#include <stb/stb_image.h>

#include "engine/core/Log.h"

namespace engine {
namespace {

// SDL errors can span lines; the caller wants one.
std::string OneLine(std::string text) {
    // Each break character becomes one space and trailing spaces are cut: "bad\nGL\n" ends as "bad
    // GL", and a lone "\n" as "unknown reason".
    for (char& c : text) {
        if (c == '\n' || c == '\r') c = ' ';
    }
    while (!text.empty() && text.back() == ' ') text.pop_back();
    return text.empty() ? "unknown reason" : text;
}

// SDL reads these attributes when a window and its context are created, so this must run before
// SDL_CreateWindow. They are global and outlive an attempt; the reset keeps one attempt's choices
// out of the next.
void RequestContext(bool gles, int multisamples) {
    SDL_GL_ResetAttributes();
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK,
                        gles ? SDL_GL_CONTEXT_PROFILE_ES : SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, gles ? 0 : 3);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_MULTISAMPLEBUFFERS, multisamples > 0 ? 1 : 0);
    SDL_GL_SetAttribute(SDL_GL_MULTISAMPLESAMPLES, multisamples > 0 ? multisamples : 0);
}

}  // namespace

WindowOpenResult Window::Open(const WindowOptions& options) {
    WindowOpenResult result;
    if (options.width <= 0 || options.height <= 0) {
        result.error = "window size " + std::to_string(options.width) + "x" + std::to_string(options.height) +
                       " is not positive";
        return result;
    }
    // Without a display SDL would quietly fall back to its offscreen driver and
    // the player would get an invisible window: only an explicit driver choice
    // (SDL_VIDEODRIVER=offscreen for screenshots) may run without one.
    const char* driverChoice = std::getenv("SDL_VIDEODRIVER");
    // An empty SDL_VIDEODRIVER counts as no choice, so the display test still applies.
    const bool explicitDriver = driverChoice != nullptr && *driverChoice != '\0';
    if (!explicitDriver && !std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY")) {
        result.error = "no display: neither DISPLAY nor WAYLAND_DISPLAY is set";
        return result;
    }
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        result.error = "no display: video driver unavailable (" + OneLine(SDL_GetError()) + ")";
        return result;
    }
    if (!explicitDriver) {
        const std::string driver = SDL_GetCurrentVideoDriver() ? SDL_GetCurrentVideoDriver() : "";
        if (driver == "offscreen" || driver == "dummy") {
            // No Window exists yet to release the subsystem, so this path undoes the init itself.
            SDL_QuitSubSystem(SDL_INIT_VIDEO);
            result.error = "no display: only the " + driver + " video driver is available";
            return result;
        }
    }
    // From here the window owns the video subsystem: any failure below releases it with the window.
    std::unique_ptr<Window> window(new Window());
    window->video.initialised = true;

    Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_ALLOW_HIGHDPI;
    if (options.resizable) flags |= SDL_WINDOW_RESIZABLE;
    flags |= options.hidden ? SDL_WINDOW_HIDDEN : SDL_WINDOW_SHOWN;

    // Core first, then ES; each attempt needs a window created with its attributes. Multisampling is
    // optional: each kind is tried again without it.
    struct Attempt {
        bool gles;
        int samples;
    };
    // With multisamples 4 the order is core 4, core 0, ES 4, ES 0; forceGles leaves ES 4, ES 0.
    std::vector<Attempt> attempts;
    for (bool gles : {false, true}) {
        if (!gles && options.forceGles) continue;
        if (options.multisamples > 0) attempts.push_back({gles, options.multisamples});
        attempts.push_back({gles, 0});
    }
    for (const Attempt& attempt : attempts) {
        RequestContext(attempt.gles, attempt.samples);
        window->window.reset(SDL_CreateWindow(options.title.c_str(), SDL_WINDOWPOS_CENTERED,
                                              SDL_WINDOWPOS_CENTERED, options.width, options.height, flags));
        if (!window->window) {
            result.error = "no display: cannot create a window (" + OneLine(SDL_GetError()) + ")";
            continue;
        }
        window->context.reset(SDL_GL_CreateContext(window->window.get()));
        if (window->context) {
            window->gles = attempt.gles;
            break;
        }
        result.error = std::string("no OpenGL: neither a 3.3 core nor a GLES 3.0 context (") +
                       OneLine(SDL_GetError()) + ")";
        // This window carries the attributes of the refused attempt, so it goes before the next
        // one is created.
        window->window.reset();
    }
    // The error is that of the last attempt. Dropping the local window here also shuts SDL video
    // down.
    if (!window->context) return result;
    result.error.clear();

    SDL_GL_MakeCurrent(window->window.get(), window->context.get());
    if (options.vsync) {
        // Adaptive sync where offered, plain sync otherwise; neither is an error.
        window->vsync = SDL_GL_SetSwapInterval(-1) == 0 || SDL_GL_SetSwapInterval(1) == 0;
    } else {
        SDL_GL_SetSwapInterval(0);
    }
    const auto* version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
    window->glVersion = version != nullptr ? version : "";
    Log::Info("window: " + std::to_string(options.width) + "x" + std::to_string(options.height) + ", " +
              window->glVersion + (window->vsync ? ", vsync" : ""));
    result.window = std::move(window);
    return result;
}

Window::~Window() = default;

// The flag is set only after SDL_InitSubSystem succeeded, which keeps init and quit paired.
Window::VideoSubsystem::~VideoSubsystem() {
    if (initialised) SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

void Window::WindowDeleter::operator()(SDL_Window* window) const {
    SDL_DestroyWindow(window);
}

void Window::ContextDeleter::operator()(void* context) const {
    SDL_GL_DeleteContext(static_cast<SDL_GLContext>(context));
}

glm::ivec2 Window::DrawableSize() const {
    int w = 0, h = 0;
    SDL_GL_GetDrawableSize(window.get(), &w, &h);
    return {w, h};
}

glm::ivec2 Window::Size() const {
    int w = 0, h = 0;
    SDL_GetWindowSize(window.get(), &w, &h);
    return {w, h};
}

// The third call presents frame 3, waits for the fence left after frame 2, then leaves one for
// frame 3. The first call finds no fence and does not wait. The timeout is in nanoseconds, so one
// second at most; when it expires the old fence is dropped and the game goes on.
void Window::Swap() {
    SDL_GL_SwapWindow(window.get());
    if (lastFrame.sync != nullptr) {
        auto* previous = static_cast<GLsync>(lastFrame.sync);
        // A generous bound: a lost frame must not hang the game.
        glClientWaitSync(previous, GL_SYNC_FLUSH_COMMANDS_BIT, 1'000'000'000);
        glDeleteSync(previous);
        lastFrame.sync = nullptr;
    }
    lastFrame.sync = glFenceSync(GL_SYNC_GPU_COMMANDS_COMPLETE, 0);
}

Window::FrameFence::~FrameFence() {
    if (sync != nullptr) glDeleteSync(static_cast<GLsync>(sync));
}

bool Window::SetFullscreen(bool fullscreen) {
    if (SDL_SetWindowFullscreen(window.get(), fullscreen ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0) != 0) {
        Log::Warning(std::string("window: cannot ") + (fullscreen ? "enter" : "leave") + " full screen (" +
                     OneLine(SDL_GetError()) + ")");
        return false;
    }
    Log::Info(fullscreen ? "window: full screen" : "window: windowed");
    return true;
}

bool Window::SetIcon(const std::string& pngFile) {
    int w = 0, h = 0, channels = 0;
    stbi_uc* pixels = stbi_load(pngFile.c_str(), &w, &h, &channels, 4);
    if (pixels == nullptr) {
        Log::Warning("window: no icon (" + pngFile + ": " +
                     (stbi_failure_reason() ? stbi_failure_reason() : "?") + ")");
        return false;
    }
    // The surface borrows the pixels instead of copying them, so they may be freed only after the
    // surface is. The 4 passed to stbi_load forces RGBA whatever the file holds, hence 32 bits a
    // pixel and w * 4 bytes a row: 256 bytes for a 64 pixel wide icon.
    SDL_Surface* surface =
        SDL_CreateRGBSurfaceWithFormatFrom(pixels, w, h, 32, w * 4, SDL_PIXELFORMAT_RGBA32);
    if (surface != nullptr) {
        SDL_SetWindowIcon(window.get(), surface);  // SDL keeps its own copy
        SDL_FreeSurface(surface);
        Log::Info("window: icon " + pngFile);
    }
    stbi_image_free(pixels);
    if (surface == nullptr) Log::Warning("window: no icon (" + OneLine(SDL_GetError()) + ")");
    return surface != nullptr;
}

// The desktop flag consists of several bits, one shared with exclusive full screen, so the
// comparison needs them all set; a plain non-zero test would accept the wrong mode.
bool Window::IsFullscreen() const {
    return (SDL_GetWindowFlags(window.get()) & SDL_WINDOW_FULLSCREEN_DESKTOP) ==
           SDL_WINDOW_FULLSCREEN_DESKTOP;
}

// A window on no known display, a failed mode query and an unspecified rate all give 0.
int Window::RefreshRate() const {
    SDL_DisplayMode mode{};
    const int display = SDL_GetWindowDisplayIndex(window.get());
    if (display < 0 || SDL_GetCurrentDisplayMode(display, &mode) != 0) return 0;
    return mode.refresh_rate > 0 ? mode.refresh_rate : 0;
}

void Window::Finish() {
    glFinish();
}

std::uint32_t Window::Id() const {
    return SDL_GetWindowID(window.get());
}

}  // namespace engine
