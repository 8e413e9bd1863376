// ScriptHost: what the script runner needs from whatever runs the game (the
// app's frame loop, or a test harness): step a frame, change focus, move the
// wall clock, tell the screen size. Not the app itself.
#pragma once

#include <glm/vec2.hpp>

namespace engine {

struct ScriptHost {
    virtual ~ScriptHost() = default;
    // One whole frame of FrameDt() seconds: events, the engine's frame, drawing.
    virtual void StepFrame() = 0;
    // The fixed step of a frame, in seconds (> 0).
    virtual float FrameDt() const = 0;
    // Focus change as the platform would report it (the game clock stands still while unfocused).
    virtual void SetFocus(bool hasFocus) = 0;
    // Moves the wall clock on by `seconds` without running frames.
    virtual void AdvanceWallClock(double seconds) = 0;
    // Drawable pixels.
    virtual glm::ivec2 ScreenSize() const = 0;
};

}  // namespace engine
