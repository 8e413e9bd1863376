// Window: the SDL2 window with its OpenGL 3.3 core context (GLES 3.0 when core is refused), the drawable
// size and the buffer swap. Not the frame loop or the event pump: the app owns those and this window.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include <glm/glm.hpp>

struct SDL_Window;

namespace engine {

struct WindowOptions {
    std::string title = "Muster";
    int width = 540;  // window size in screen coordinates
    int height = 960;
    bool resizable = true;
    bool hidden = false;     // no visible window (tests, screenshots)
    bool vsync = true;       // when the driver allows it
    bool forceGles = false;  // skip the 3.3 core attempt (tests of the GLES path)
    int multisamples = 0;    // 0: no multisampling
};

class Window;

struct WindowOpenResult {
    std::unique_ptr<Window> window;  // null on failure
    std::string error;               // one line saying why, when window is null
};

class Window {
  public:
    // Initialises SDL video for the window's lifetime and makes its context current. Never throws for
    // a missing display or driver: the result carries the reason, so the app can offer --headless.
    static WindowOpenResult Open(const WindowOptions& options);
    ~Window();
    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;

    // Size of the GL drawable in pixels (what the renderer draws); may exceed Size() on high-DPI screens.
    glm::ivec2 DrawableSize() const;
    // Size in screen coordinates, the unit of SDL mouse events.
    glm::ivec2 Size() const;
    void Swap();
    // Waits until the GPU (or the software rasteriser) has finished every frame handed to it.
    void Finish();
    // Full screen at the desktop's size, or back to the window; false (logged) when the driver refuses.
    bool SetFullscreen(bool fullscreen);
    bool IsFullscreen() const;
    // The picture the desktop shows for the window (title bar, task bar), from a PNG file; false
    // (logged) when the file cannot be read.
    bool SetIcon(const std::string& pngFile);

    bool IsGles() const { return gles; }
    bool VsyncEnabled() const { return vsync; }
    // The refresh rate of the display the window is on, in Hz; 0 when the driver does not tell.
    int RefreshRate() const;
    // The GL_VERSION text of the context, e.g. "4.5 (Core Profile) Mesa 22.3.6".
    const std::string& GlVersion() const { return glVersion; }
    // For the app's event pump (window id, show/hide); the window keeps ownership.
    SDL_Window* Handle() const { return window.get(); }
    std::uint32_t Id() const;

  private:
    Window() = default;

    // Members are destroyed bottom-up: the context, then the window, then SDL video.
    struct VideoSubsystem {
        bool initialised = false;
        ~VideoSubsystem();
    };
    struct WindowDeleter {
        void operator()(SDL_Window* window) const;
    };
    struct ContextDeleter {
        void operator()(void* context) const;  // an SDL_GLContext
    };

    VideoSubsystem video;
    std::unique_ptr<SDL_Window, WindowDeleter> window;
    std::unique_ptr<void, ContextDeleter> context;
    // A fence after each swap; the next swap waits for it, so the main thread is never more than one
    // frame ahead of the GPU (a software rasteriser would otherwise queue seconds of frames and their
    // memory). Declared after the context: the fence goes while the context is still there.
    struct FrameFence {
        void* sync = nullptr;  // a GLsync
        ~FrameFence();
    };
    FrameFence lastFrame;
    bool gles = false;
    bool vsync = false;
    std::string glVersion;
};

}  // namespace engine
