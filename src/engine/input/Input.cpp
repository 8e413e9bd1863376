/*
 * Collects pointer input from SDL events and from injection, and turns it into per-frame state.
 * Both sources only queue their samples; the hook added by Install runs ProcessFrame, which
 * applies the queue to touches, buttons and scroll, and then passes the accepted samples to
 * EventSystem. Code that asks during a frame therefore gets the same answers until the next
 * ProcessFrame. Screen size and finger slots are the exception: they change as soon as an event
 * arrives, because positions and pointer ids are worked out before queueing.
 */
#include "engine/input/Input.h"

#include <SDL.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <map>
#include <set>
#include <string>

#include "engine/core/Log.h"
#include "engine/core/ResetRegistry.h"
#include "engine/core/Runtime.h"
#include "engine/input/EventSystem.h"

namespace engine {
namespace {

// Left, right and middle, in the order MouseButtonIndex gives them; the three button arrays are
// indexed this way.
constexpr int kButtonCount = 3;

// One input waiting for ProcessFrame, with its position already in screen coordinates.
struct Pending {
    PointerSample sample;
    int button = 0;             // 0 drives the pointer; 1 and 2 only the button state
    bool mirrorsMouse = false;  // pointer 0 of the mouse or of injection
};

struct InputState {
    bool hookInstalled = false;
    bool multiTouch = true;
    glm::ivec2 windowSize{0};
    // The pixel space that screen positions are expressed in; differs from windowSize on
    // high-density displays.
    glm::ivec2 drawableSize{0};
    std::vector<Pending> queue;
    // At most one entry per pointer id. An ended touch stays in the list until the next
    // ProcessFrame, so that its last phase can be seen.
    std::vector<Touch> touches;
    std::set<int> suppressed;  // pointers ignored until released (multi-touch off)
    // Only the samples Apply accepted, in order of arrival.
    std::vector<PointerSample> frameSamples;
    glm::vec2 mousePosition{0.0f};
    std::array<bool, kButtonCount> held{};
    std::array<bool, kButtonCount> pressedThisFrame{};
    std::array<bool, kButtonCount> releasedThisFrame{};
    float scroll = 0.0f;
    std::map<std::int64_t, int> fingerSlots;  // SDL finger id -> pointer id
};

InputState& S() {
    MUSTER_REGISTER_RESET("Input", Engine, &Input::ResetForTests);
    static InputState state;
    return state;
}

// Skips ended entries, which remain listed for the rest of their frame. The pointer is good only
// until `touches` is next changed.
Touch* FindLiveTouch(int pointerId) {
    for (auto& t : S().touches)
        if (t.fingerId == pointerId && t.phase != TouchPhase::Ended && t.phase != TouchPhase::Canceled)
            return &t;
    return nullptr;
}

bool AnyLiveTouch() {
    for (auto& t : S().touches)
        if (t.phase != TouchPhase::Ended && t.phase != TouchPhase::Canceled) return true;
    return false;
}

// The first queued input also installs the hook that will process it.
void Enqueue(const Pending& pending) {
    Input::Install();
    S().queue.push_back(pending);
}

void SetButton(int button, bool down) {
    auto& s = S();
    if (button < 0 || button >= kButtonCount) return;
    // Edges are recorded only on a real change, so a repeated down does not count as a new press.
    // A press and release within one frame leave both flags true and `held` false.
    if (down && !s.held[button]) s.pressedThisFrame[button] = true;
    if (!down && s.held[button]) s.releasedThisFrame[button] = true;
    s.held[button] = down;
}

// Returning early drops the sample, so EventSystem does not see it; leaving the switch with break
// records it at the end.
void Apply(const Pending& pending) {
    auto& s = S();
    const PointerSample& sample = pending.sample;
    if (pending.mirrorsMouse && sample.kind != PointerSample::Kind::Scroll) s.mousePosition = sample.position;
    // The right and middle buttons stop here: they change button state but create no touch and
    // send no pointer events.
    if (pending.button != 0) {
        if (sample.kind == PointerSample::Kind::Down) SetButton(pending.button, true);
        if (sample.kind == PointerSample::Kind::Up) SetButton(pending.button, false);
        return;
    }
    switch (sample.kind) {
        case PointerSample::Kind::Down: {
            if (FindLiveTouch(sample.pointerId)) return;  // a second press without a release
            // With multi-touch off, a second pointer is ignored from its press to its release,
            // even if the first one lifts in between.
            if (!s.multiTouch && AnyLiveTouch()) {
                s.suppressed.insert(sample.pointerId);
                return;
            }
            // Covers a release and a new press of the same pointer in one frame: the ended entry
            // gives way to the new one.
            std::erase_if(s.touches, [&](const Touch& t) { return t.fingerId == sample.pointerId; });
            s.touches.push_back(Touch{sample.pointerId, sample.position, glm::vec2(0.0f), TouchPhase::Began});
            if (pending.mirrorsMouse) SetButton(0, true);
            break;
        }
        case PointerSample::Kind::Move: {
            if (s.suppressed.count(sample.pointerId)) return;
            // A mouse moving without a pressed button has no touch, yet its sample is still
            // recorded below, which is what drives hover.
            if (Touch* touch = FindLiveTouch(sample.pointerId)) {
                // Adds up over the frame: moves from x 10 to 14 and then to 20 give 4 + 6 = 10.
                touch->deltaPosition += sample.position - touch->position;
                touch->position = sample.position;
                // A touch that began this frame keeps Began even if it also moved, so its start is
                // not missed.
                if (touch->phase != TouchPhase::Began) touch->phase = TouchPhase::Moved;
            }
            break;
        }
        case PointerSample::Kind::Up: {
            // Ends the suppression and drops the release in one step, since its press was dropped
            // as well.
            if (s.suppressed.erase(sample.pointerId)) return;
            Touch* touch = FindLiveTouch(sample.pointerId);
            if (!touch) return;  // a release without a press
            touch->deltaPosition += sample.position - touch->position;
            touch->position = sample.position;
            touch->phase = TouchPhase::Ended;
            if (pending.mirrorsMouse) SetButton(0, false);
            break;
        }
        case PointerSample::Kind::Scroll:
            s.scroll += sample.wheel;
            break;
    }
    s.frameSamples.push_back(sample);
}

// The sizes given to SetScreenSize; without them, the event's window as SDL reports it.
void AdoptWindowSize(std::uint32_t windowId) {
    auto& s = S();
    // A known size is kept, so SDL is asked only until the first size has been set.
    if (s.windowSize.x > 0 && s.windowSize.y > 0) return;
    if (SDL_Window* window = SDL_GetWindowFromID(windowId)) {
        glm::ivec2 size{0};
        SDL_GetWindowSize(window, &size.x, &size.y);
        Input::SetScreenSize(size);
    }
}

// Gives a finger the lowest free pointer id and keeps it until the finger lifts. With A on 0 and B
// on 1, lifting A lets the next finger take 0 while B stays on 1.
int SlotForFinger(std::int64_t finger) {
    auto& s = S();
    auto it = s.fingerSlots.find(finger);
    if (it != s.fingerSlots.end()) return it->second;
    for (int slot = 0;; ++slot) {
        // The mouse is pointer 0 too, so a finger that lands while the left button is held must
        // start from 1.
        bool taken = slot == 0 && s.held[0];
        for (auto& [id, used] : s.fingerSlots) taken = taken || used == slot;
        if (!taken) {
            s.fingerSlots[finger] = slot;
            return slot;
        }
    }
}

// SDL numbers the middle button before the right one; here right is 1 and middle is 2. Other
// buttons give -1 and are ignored by the caller.
int MouseButtonIndex(std::uint8_t sdlButton) {
    switch (sdlButton) {
        case SDL_BUTTON_LEFT:
            return 0;
        case SDL_BUTTON_RIGHT:
            return 1;
        case SDL_BUTTON_MIDDLE:
            return 2;
        default:
            return -1;
    }
}

}  // namespace

const char* TouchPhaseName(TouchPhase phase) {
    switch (phase) {
        case TouchPhase::Began:
            return "Began";
        case TouchPhase::Moved:
            return "Moved";
        case TouchPhase::Stationary:
            return "Stationary";
        case TouchPhase::Ended:
            return "Ended";
        case TouchPhase::Canceled:
            return "Canceled";
    }
    return "?";
}

void Input::Install() {
    auto& s = S();
    if (s.hookInstalled) return;
    // Survives ResetForTests, so the hook is added once per process.
    s.hookInstalled = true;
    Runtime::AddPermanentHook(FramePhase::Input, [](float) {
        // Must come first, since it fills the list handed over on the next line. A handler that
        // injects input only adds to the queue, so the list does not change while EventSystem
        // walks it.
        ProcessFrame();
        EventSystem::Process(FrameSamples());
    });
}

int Input::touchCount() {
    return static_cast<int>(S().touches.size());
}

// The index is a position in the list, not a finger id; it can shift between frames when ended
// touches are removed. Returns a copy.
Touch Input::GetTouch(int index) {
    auto& touches = S().touches;
    if (index < 0 || index >= static_cast<int>(touches.size())) {
        Log::Error("Input::GetTouch: index " + std::to_string(index) + " out of range (touchCount " +
                   std::to_string(touches.size()) + ")");
        return Touch{};
    }
    return touches[static_cast<size_t>(index)];
}

std::optional<glm::vec2> Input::FirstTouchPosition() {
    auto& touches = S().touches;
    if (touches.empty()) return std::nullopt;
    // The touch that has been in the list longest, which may be one that ended this frame.
    return touches.front().position;
}

bool Input::multiTouchEnabled() {
    return S().multiTouch;
}

// Consulted only when a press arrives: touches already down carry on, and a suppressed pointer
// stays ignored until its release.
void Input::SetMultiTouchEnabled(bool enabled) {
    S().multiTouch = enabled;
}

glm::vec2 Input::mousePosition() {
    return S().mousePosition;
}

bool Input::GetMouseButton(int button) {
    // The range check comes first and guards the array access; an unknown button simply reads as
    // not held.
    return button >= 0 && button < kButtonCount && S().held[button];
}

bool Input::GetMouseButtonDown(int button) {
    return button >= 0 && button < kButtonCount && S().pressedThisFrame[button];
}

bool Input::GetMouseButtonUp(int button) {
    return button >= 0 && button < kButtonCount && S().releasedThisFrame[button];
}

float Input::mouseScrollDelta() {
    return S().scroll;
}

// The reference always names the same list, but its contents are replaced by the next
// ProcessFrame.
const std::vector<PointerSample>& Input::FrameSamples() {
    return S().frameSamples;
}

void Input::SetScreenSize(glm::ivec2 windowSize, glm::ivec2 drawableSize) {
    auto& s = S();
    s.windowSize = windowSize;
    // A drawable size that is not positive in both directions is replaced by the window size,
    // which makes the scale 1.
    s.drawableSize = (drawableSize.x > 0 && drawableSize.y > 0) ? drawableSize : windowSize;
}

glm::ivec2 Input::screenSize() {
    return S().drawableSize;
}

// Scales window units to drawable pixels and flips y, because SDL counts it from the top. With an
// 800x600 window and a 1600x1200 drawable, (100, 50) becomes (200, 1100).
glm::vec2 Input::WindowPointToScreen(glm::vec2 windowPoint) {
    auto& s = S();
    // Without a size there is nothing to scale by or flip around; negating y at least keeps the
    // direction of movement right.
    if (s.windowSize.x <= 0 || s.windowSize.y <= 0) return {windowPoint.x, -windowPoint.y};
    glm::vec2 scale(static_cast<float>(s.drawableSize.x) / static_cast<float>(s.windowSize.x),
                    static_cast<float>(s.drawableSize.y) / static_cast<float>(s.windowSize.y));
    return {windowPoint.x * scale.x, static_cast<float>(s.drawableSize.y) - windowPoint.y * scale.y};
}

// SDL gives finger positions as fractions from the top left: on a 1600x1200 drawable, (0.25, 0.25)
// becomes (400, 900).
glm::vec2 Input::FingerPointToScreen(glm::vec2 normalisedPoint) {
    auto& s = S();
    return {normalisedPoint.x * static_cast<float>(s.drawableSize.x),
            (1.0f - normalisedPoint.y) * static_cast<float>(s.drawableSize.y)};
}

void Input::HandleSdlEvent(const SDL_Event& event) {
    Pending pending;
    PointerSample& sample = pending.sample;
    switch (event.type) {
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP: {
            // Touches arrive again as finger events; their mouse copies would count twice.
            if (event.button.which == SDL_TOUCH_MOUSEID) return;
            int button = MouseButtonIndex(event.button.button);
            if (button < 0) return;
            sample.kind =
                event.type == SDL_MOUSEBUTTONDOWN ? PointerSample::Kind::Down : PointerSample::Kind::Up;
            // Must precede the conversion below, which needs the window size.
            AdoptWindowSize(event.button.windowID);
            sample.position =
                WindowPointToScreen({static_cast<float>(event.button.x), static_cast<float>(event.button.y)});
            pending.button = button;
            pending.mirrorsMouse = true;
            break;
        }
        case SDL_MOUSEMOTION:
            if (event.motion.which == SDL_TOUCH_MOUSEID) return;
            sample.kind = PointerSample::Kind::Move;
            AdoptWindowSize(event.motion.windowID);
            sample.position =
                WindowPointToScreen({static_cast<float>(event.motion.x), static_cast<float>(event.motion.y)});
            pending.mirrorsMouse = true;
            break;
        case SDL_MOUSEWHEEL: {
            if (event.wheel.which == SDL_TOUCH_MOUSEID) return;
            float wheel = static_cast<float>(event.wheel.y);
            // SDL reports reversed values in this mode, so negating them gives one direction of
            // scrolling for all settings.
            if (event.wheel.direction == SDL_MOUSEWHEEL_FLIPPED) wheel = -wheel;
            sample.kind = PointerSample::Kind::Scroll;
            // The mouse position as of the last ProcessFrame.
            sample.position = S().mousePosition;
            sample.wheel = wheel;
            break;
        }
        case SDL_FINGERDOWN:
        case SDL_FINGERMOTION:
        case SDL_FINGERUP: {
            std::int64_t finger = static_cast<std::int64_t>(event.tfinger.fingerId);
            sample.pointerId = SlotForFinger(finger);
            AdoptWindowSize(event.tfinger.windowID);
            sample.position = FingerPointToScreen({event.tfinger.x, event.tfinger.y});
            sample.leavesOnRelease = true;
            if (event.type == SDL_FINGERDOWN) sample.kind = PointerSample::Kind::Down;
            if (event.type == SDL_FINGERMOTION) sample.kind = PointerSample::Kind::Move;
            if (event.type == SDL_FINGERUP) {
                sample.kind = PointerSample::Kind::Up;
                // Freed right away, though the release is still queued. A new finger may reuse the
                // id, because its press is queued behind this release.
                S().fingerSlots.erase(finger);
            }
            break;
        }
        default:
            return;
    }
    Enqueue(pending);
}

// Positions are taken as screen coordinates, without conversion. Pointer 0 also acts as the mouse
// and its left button. Canceled is queued as the same release as Ended, so the touch finishes with
// phase Ended.
void Input::InjectPointer(int pointerId, TouchPhase phase, glm::vec2 position) {
    if (pointerId < 0) {
        Log::Error("Input::InjectPointer: pointer id " + std::to_string(pointerId) + " is negative; ignored");
        return;
    }
    Pending pending;
    pending.sample.pointerId = pointerId;
    pending.sample.position = position;
    pending.mirrorsMouse = pointerId == 0;
    switch (phase) {
        case TouchPhase::Began:
            pending.sample.kind = PointerSample::Kind::Down;
            break;
        case TouchPhase::Moved:
        case TouchPhase::Stationary:
            pending.sample.kind = PointerSample::Kind::Move;
            break;
        case TouchPhase::Ended:
        case TouchPhase::Canceled:
            pending.sample.kind = PointerSample::Kind::Up;
            break;
    }
    Enqueue(pending);
}

// Does not move mousePosition, which follows only samples marked as mirroring the mouse.
void Input::InjectScroll(glm::vec2 position, float wheel) {
    Pending pending;
    pending.sample.kind = PointerSample::Kind::Scroll;
    pending.sample.position = position;
    pending.sample.wheel = wheel;
    Enqueue(pending);
}

// Clears last frame's results before applying the queue. A tap that starts and finishes between
// two calls still shows up for one frame, as a touch with phase Ended.
void Input::ProcessFrame() {
    auto& s = S();
    std::erase_if(s.touches, [](const Touch& t) {
        return t.phase == TouchPhase::Ended || t.phase == TouchPhase::Canceled;
    });
    for (auto& t : s.touches) {
        // The starting assumption for a touch that gets no event this frame; Apply changes it when
        // a move or release arrives.
        t.phase = TouchPhase::Stationary;
        t.deltaPosition = glm::vec2(0.0f);
    }
    s.pressedThisFrame.fill(false);
    s.releasedThisFrame.fill(false);
    s.scroll = 0.0f;
    s.frameSamples.clear();
    // Events queued by the code below (none today) wait for the next frame.
    auto queue = std::move(s.queue);
    // A moved-from vector is valid but not guaranteed empty, hence the explicit clear.
    s.queue.clear();
    for (const auto& pending : queue) Apply(pending);
}

void Input::ResetForTests() {
    auto& s = S();
    // The installed hook is permanent. If the flag were lost, the next input would add a second
    // hook, and its ProcessFrame would wipe the frame's results just after the first had produced
    // them.
    bool installed = s.hookInstalled;
    glm::ivec2 window = s.windowSize;
    glm::ivec2 drawable = s.drawableSize;
    s = InputState{};
    s.hookInstalled = installed;
    s.windowSize = window;
    s.drawableSize = drawable;
}

}  // namespace engine
