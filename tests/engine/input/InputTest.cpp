// Touch state over frames, the multi-touch switch, mouse mirroring and the
// conversion of SDL coordinates to bottom-left screen pixels.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/Log.h"
#include "engine/input/Input.h"
#include "harness/GameHarness.h"

using engine::Input;
using engine::TouchPhase;

namespace {

// Writes the current touches as one line, such as "0:Ended 1:Stationary", or "-" when there are
// none, so that a frame's whole touch state, order included, is checked by one string comparison.
std::string TouchesText() {
    std::string text;
    for (int i = 0; i < Input::touchCount(); ++i) {
        engine::Touch t = Input::GetTouch(i);
        if (!text.empty()) text += " ";
        text += std::to_string(t.fingerId) + ":" + engine::TouchPhaseName(t.phase);
    }
    return text.empty() ? "-" : text;
}

struct Injection {
    int pointer;
    TouchPhase phase;
};

struct Frame {
    std::vector<Injection> injections;
    const char* touches;  // after the frame's Input phase
};

// Injects all of a frame's changes first and then runs a single frame, so they are taken in
// together. A frame without injections shows how the touches age by themselves. The trace gives
// the index of the failing frame.
void Play(harness::GameHarness& game, const std::vector<Frame>& frames) {
    int index = 0;
    for (const Frame& frame : frames) {
        SCOPED_TRACE("frame " + std::to_string(index++));
        // The position follows from the pointer id: pointer 0 is at (10, 10), pointer 1 at (20,
        // 20).
        for (const Injection& in : frame.injections)
            Input::InjectPointer(in.pointer, in.phase, glm::vec2(10.0f * static_cast<float>(in.pointer + 1)));
        game.Frames(1);
        EXPECT_EQ(TouchesText(), frame.touches);
    }
}

// A touch that gets no change in a frame turns Stationary. An ended touch is listed for exactly
// one frame and then drops out, while the other finger keeps its own id.
TEST(Input, TouchPhasesAdvanceFrameByFrame) {
    harness::GameHarness game;
    Play(game, {
                   {{{0, TouchPhase::Began}}, "0:Began"},
                   {{}, "0:Stationary"},
                   {{{0, TouchPhase::Moved}}, "0:Moved"},
                   {{{1, TouchPhase::Began}}, "0:Stationary 1:Began"},
                   {{{0, TouchPhase::Ended}}, "0:Ended 1:Stationary"},
                   {{}, "1:Stationary"},
                   {{{1, TouchPhase::Ended}}, "1:Ended"},
                   {{}, "-"},
                   // Pressed and released within one frame: seen once as ended.
                   {{{0, TouchPhase::Began}, {0, TouchPhase::Ended}}, "0:Ended"},
                   {{}, "-"},
               });
    EXPECT_FALSE(Input::FirstTouchPosition().has_value());
}

// Finger 1 goes down while finger 0 holds the screen, so it stays ignored even after 0 has lifted.
// Only a new Began, after its own Ended, makes it count.
TEST(Input, WithMultiTouchOffASecondFingerIsIgnoredUntilItLifts) {
    harness::GameHarness game;
    Input::SetMultiTouchEnabled(false);
    Play(game, {
                   {{{0, TouchPhase::Began}}, "0:Began"},
                   {{{1, TouchPhase::Began}}, "0:Stationary"},
                   {{{1, TouchPhase::Moved}, {0, TouchPhase::Ended}}, "0:Ended"},
                   {{{1, TouchPhase::Moved}}, "-"},  // still ignored: it began while 0 was down
                   {{{1, TouchPhase::Ended}}, "-"},
                   {{{1, TouchPhase::Began}}, "1:Began"},
               });
    ASSERT_TRUE(Input::FirstTouchPosition().has_value());
    // The one touch left belongs to pointer 1, which Play puts at 10 * (1 + 1) = 20 on both axes.
    EXPECT_EQ(*Input::FirstTouchPosition(), glm::vec2(20.0f));
}

TEST(Input, PointerZeroDrivesTheMouseState) {
    harness::GameHarness game;
    Input::InjectPointer(0, TouchPhase::Moved, {5, 6});
    game.Frames(1);
    EXPECT_EQ(Input::mousePosition(), glm::vec2(5, 6));
    EXPECT_EQ(Input::touchCount(), 0);  // hovering is not a touch
    Input::InjectPointer(0, TouchPhase::Began, {7, 8});
    game.Frames(1);
    EXPECT_TRUE(Input::GetMouseButton(0));
    // The down flag holds only for the frame that took in the press; one frame later the button is
    // still held but no longer newly down.
    EXPECT_TRUE(Input::GetMouseButtonDown(0));
    game.Frames(1);
    EXPECT_TRUE(Input::GetMouseButton(0));
    EXPECT_FALSE(Input::GetMouseButtonDown(0));
    Input::InjectPointer(0, TouchPhase::Ended, {7, 8});
    game.Frames(1);
    EXPECT_FALSE(Input::GetMouseButton(0));
    EXPECT_TRUE(Input::GetMouseButtonUp(0));
    // Other pointers are touches only.
    Input::InjectPointer(2, TouchPhase::Began, {1, 1});
    game.Frames(1);
    // Pointer 2 adds a touch, but the mouse button stays up because only pointer 0 is mirrored to
    // it.
    EXPECT_FALSE(Input::GetMouseButton(0));
    EXPECT_EQ(Input::touchCount(), 1);
}

TEST(Input, SdlCoordinatesBecomeBottomLeftPixels) {
    harness::GameHarness game;
    struct Case {
        glm::ivec2 window;
        glm::ivec2 drawable;
        glm::vec2 windowPoint;
        glm::vec2 expected;
    };
    // The point is scaled from window to drawable size and then y is flipped. In the last case the
    // scale is 2, so (10, 20) becomes (20, 40), and y ends as 400 - 40 = 360.
    const Case cases[] = {
        {{100, 200}, {100, 200}, {10, 20}, {10, 180}},
        {{100, 200}, {100, 200}, {0, 0}, {0, 200}},
        {{100, 200}, {200, 400}, {10, 20}, {20, 360}},  // high-density screen
    };
    for (const Case& c : cases) {
        Input::SetScreenSize(c.window, c.drawable);
        EXPECT_EQ(Input::WindowPointToScreen(c.windowPoint), c.expected);
    }
    Input::SetScreenSize({100, 200}, {200, 400});
    // Finger coordinates are fractions of the screen measured from the top: x is 0.5 * 200 = 100
    // and y is 400 - 0.25 * 400 = 300.
    EXPECT_EQ(Input::FingerPointToScreen({0.5f, 0.25f}), glm::vec2(100, 300));
    // The screen size is that of the drawable, not of the window.
    EXPECT_EQ(Input::screenSize(), glm::ivec2(200, 400));
}

TEST(Input, GetTouchOutOfRangeLogsAndReturnsADefault) {
    harness::GameHarness game;
    // The capture has to exist before the call whose message it should hold.
    engine::LogCapture log;
    engine::Touch t = Input::GetTouch(3);
    // Id 0 can also belong to a real touch, so the returned value alone does not reveal the bad
    // index; the logged error does.
    EXPECT_EQ(t.fingerId, 0);
    EXPECT_TRUE(log.Contains(engine::LogLevel::Error, "index 3 out of range"));
}

}  // namespace
