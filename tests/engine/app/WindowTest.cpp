// Opening the window: offscreen with either kind of context, and a readable reason when it cannot.
#include "engine/app/Window.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "engine/core/Log.h"

namespace engine {
namespace {

// Options for a window that is not shown. The size is a parameter so that a test can ask for an
// invalid one.
WindowOptions Hidden(int width = 320, int height = 480) {
    WindowOptions options;
    options.width = width;
    options.height = height;
    options.hidden = true;
    return options;
}

TEST(Window, OpensOffscreenWithEitherContextAtTheRequestedSize) {
    // SDL picks its video driver when video starts, so the variable must be set before Open. The
    // last argument, 1, overwrites a value left by another test in the same process.
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    LogCapture log;
    for (bool gles : {false, true}) {
        SCOPED_TRACE(gles ? "GLES" : "core");
        WindowOptions options = Hidden(320, 480);
        options.forceGles = gles;
        WindowOpenResult result = Window::Open(options);
        ASSERT_NE(result.window, nullptr) << result.error;
        EXPECT_EQ(result.error, "");
        EXPECT_EQ(result.window->IsGles(), gles);
        EXPECT_EQ(result.window->DrawableSize(), glm::ivec2(320, 480));
        EXPECT_EQ(result.window->Size(), glm::ivec2(320, 480));
        // The context is current: it could report its version.
        EXPECT_NE(result.window->GlVersion().find(gles ? "OpenGL ES 3" : "Core Profile"), std::string::npos)
            << result.window->GlVersion();
        result.window->Swap();
    }
}

TEST(Window, MissingDisplayIsReportedInOneLineWithoutThrowing) {
    struct Case {
        const char* driver;
        const char* fragment;
    };
    // The two drivers fail at different steps. An unknown name already stops video from starting,
    // while "dummy" starts video and fails when the window is created, so the messages differ
    // after "no display:".
    const Case cases[] = {
        {"nosuchdriver", "no display: video driver unavailable (nosuchdriver not available)"},
        {"dummy", "no display: cannot create a window"},  // video without any GL
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.driver);
        setenv("SDL_VIDEODRIVER", c.driver, 1);
        WindowOpenResult result;
        ASSERT_NO_THROW(result = Window::Open(Hidden()));
        EXPECT_EQ(result.window, nullptr);
        EXPECT_NE(result.error.find(c.fragment), std::string::npos) << result.error;
        // The reason has to fit on one line, without a trailing newline.
        EXPECT_EQ(result.error.find('\n'), std::string::npos);
    }
    // A failed attempt leaves nothing behind: the next one succeeds.
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    LogCapture log;
    EXPECT_NE(Window::Open(Hidden()).window, nullptr);
}

TEST(Window, NonPositiveSizeIsRefused) {
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    // One bad dimension is enough: the height is valid here, and the message repeats both numbers
    // as requested.
    WindowOpenResult result = Window::Open(Hidden(0, 480));
    EXPECT_EQ(result.window, nullptr);
    EXPECT_EQ(result.error, "window size 0x480 is not positive");
}

}  // namespace
}  // namespace engine
