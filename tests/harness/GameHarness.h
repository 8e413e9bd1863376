// GameHarness: runs the engine (and the game on top of it) headless for tests:
// null renderer and audio, fixed frame step, manual clocks, pointer input on
// objects by path through the script runner, text and stored-setting reads.
// Construct one per test case; it resets every engine singleton it touches
// on construction and again on destruction. Test code only.
#pragma once

#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>

#include <glm/vec2.hpp>

#include "engine/app/ScriptHost.h"
#include "engine/app/ScriptRunner.h"
#include "engine/core/Time.h"
#include "engine/render/NullRenderer.h"

namespace engine {
class GameObject;
}

namespace harness {

struct HarnessOptions {
    float frameDt = 1.0f / 60.0f;
    glm::ivec2 screenSize{540, 960};
    double wallClockStart = 1'700'000'000.0;  // a fixed UTC second, so dates are reproducible
};

// The ScriptHost of headless runs: each frame advances the real-time and wall
// clocks by the step, ticks the runtime and draws with the installed renderer.
class HeadlessHost final : public engine::ScriptHost {
  public:
    explicit HeadlessHost(const HarnessOptions& options);

    void StepFrame() override;
    float FrameDt() const override { return dt; }
    void SetFocus(bool hasFocus) override;
    void AdvanceWallClock(double seconds) override { wall.Advance(seconds); }
    glm::ivec2 ScreenSize() const override { return screen; }

    engine::ManualClock& wallClock() { return wall; }
    engine::ManualClock& monotonicClock() { return monotonic; }
    void SetScreenSize(glm::ivec2 size);

  private:
    float dt;
    glm::ivec2 screen;
    engine::ManualClock wall;
    engine::ManualClock monotonic;
};

class GameHarness {
  public:
    explicit GameHarness(const HarnessOptions& options = {});
    ~GameHarness();
    GameHarness(const GameHarness&) = delete;
    GameHarness& operator=(const GameHarness&) = delete;

    // Every engine singleton a test may touch back to its start state (the
    // scenes, hooks, clocks, input, stored settings, render system).
    static void ResetEngine();

    // ---- time ----
    void Frames(int count);
    // Whole frames covering `seconds` of the frame step.
    void Seconds(double seconds);
    // Focus lost, the wall clock on by `seconds`, focus back; no frame runs.
    void Background(double seconds);
    void SetWallClock(double utcSeconds);
    double WallClockNow() const;

    // ---- input on objects by path (see ScriptPath); false with LastFailure() ----
    bool Tap(std::string_view path);
    bool Down(std::string_view path);
    bool Move(std::string_view path);
    bool Up(std::string_view path);
    bool Drag(std::string_view from, std::string_view to);
    // The failure report of the last command that did not hold ("" otherwise).
    const std::string& LastFailure() const { return lastFailure; }

    // ---- reading ----
    engine::GameObject* Find(std::string_view path) const;
    // The object's text through the text-reader seam; nothing when absent.
    std::optional<std::string> Text(std::string_view path) const;
    // A stored setting as text; nothing when the key is absent.
    std::optional<std::string> Setting(std::string_view key) const;

    // Plays a whole script; its output goes to `output` when given.
    int RunScript(std::string_view script, std::string* output = nullptr);

    HeadlessHost& host() { return *hostPart; }
    engine::render::NullRenderer& renderer() { return *nullRenderer; }

  private:
    bool Command(const std::string& line);

    std::unique_ptr<engine::render::NullRenderer> nullRenderer;
    std::unique_ptr<HeadlessHost> hostPart;
    std::string lastFailure;
};

}  // namespace harness
