// Input: pointer and touch state for game code (touches, the first touch's
// position, mouse buttons, the wheel) and the one path every pointer event
// takes, whether it comes from SDL or from a script or test. The mouse is
// touch 0 while its left button is down. Events are queued and applied in the
// frame's Input phase, where the event system then sends them to objects.
// Not a key binding layer; keyboard input is not handled here.
//
// Screen coordinates are pixels with the origin at the bottom-left, y up.
#pragma once

#include <optional>
#include <vector>

#include <glm/vec2.hpp>

union SDL_Event;

namespace engine {

enum class TouchPhase { Began = 0, Moved = 1, Stationary = 2, Ended = 3, Canceled = 4 };
const char* TouchPhaseName(TouchPhase phase);

struct Touch {
    int fingerId = 0;
    glm::vec2 position{0.0f};
    glm::vec2 deltaPosition{0.0f};  // since the last frame
    TouchPhase phase = TouchPhase::Began;
};

// One pointer change in the order it happened; the event system consumes these.
struct PointerSample {
    enum class Kind { Down, Move, Up, Scroll };
    Kind kind = Kind::Move;
    int pointerId = 0;
    glm::vec2 position{0.0f};
    float wheel = 0.0f;  // Scroll only: positive away from the user
    // A finger leaves the screen on release, so what it hovered is exited;
    // a mouse (and injected input) stays where it is.
    bool leavesOnRelease = false;
};

class Input {
  public:
    // Registers the frame hook (idempotent; also done by the first event).
    static void Install();

    // ---- state of this frame ----
    // Touches down this frame, plus those that ended since the last frame.
    static int touchCount();
    // Out of range: an error line and a default Touch.
    static Touch GetTouch(int index);
    // The first touch's position, or nothing when no touch is present.
    static std::optional<glm::vec2> FirstTouchPosition();
    // Off: a second finger is ignored while one is down.
    static bool multiTouchEnabled();
    static void SetMultiTouchEnabled(bool enabled);

    static glm::vec2 mousePosition();
    // 0 left, 1 right, 2 middle.
    static bool GetMouseButton(int button);
    static bool GetMouseButtonDown(int button);
    static bool GetMouseButtonUp(int button);
    // Wheel clicks this frame (positive away from the user).
    static float mouseScrollDelta();

    // Samples applied this frame, in order.
    static const std::vector<PointerSample>& FrameSamples();

    // ---- sources ----
    // Window size in SDL units and the drawable size in pixels (they differ on
    // high-density screens); SDL coordinates are converted with them.
    static void SetScreenSize(glm::ivec2 windowSize, glm::ivec2 drawableSize = {0, 0});
    // Drawable pixels.
    static glm::ivec2 screenSize();
    // SDL's window units (origin top-left) and normalised finger coordinates
    // (0..1 of the window, origin top-left) to screen pixels (origin bottom-left).
    static glm::vec2 WindowPointToScreen(glm::vec2 windowPoint);
    static glm::vec2 FingerPointToScreen(glm::vec2 normalisedPoint);
    // Mouse button, motion and wheel events and finger events; others are ignored.
    static void HandleSdlEvent(const SDL_Event& event);
    // Scripts and tests. Began presses, Moved moves (pressed or hovering),
    // Ended releases; Stationary and Canceled are treated as Moved and Ended.
    // Pointer 0 also drives the mouse state, like the real mouse.
    static void InjectPointer(int pointerId, TouchPhase phase, glm::vec2 position);
    static void InjectScroll(glm::vec2 position, float wheel);

    // The Input phase: applies the queued events (the frame hook calls it).
    static void ProcessFrame();
    // Forgets touches, queued events and buttons; keeps the screen size and the hook.
    static void ResetForTests();
};

}  // namespace engine
