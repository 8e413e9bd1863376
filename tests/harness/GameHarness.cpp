/*
 * Connects tests to the engine through one HeadlessHost, which owns the manual clocks and runs
 * each frame. Time helpers step that host or move its clocks, while pointer helpers are turned
 * into script lines that a ScriptRunner plays against the same host. Reads look objects and
 * settings up directly and run no frame. Construction resets the engine before installing
 * anything, and destruction resets it before taking the renderer, audio and clocks away.
 */
#include "harness/GameHarness.h"

#include <cmath>

#include "engine/app/EngineModules.h"
#include "engine/app/ScriptPath.h"
#include "engine/assets/Assets.h"
#include "engine/audio/AudioSystem.h"
#include "engine/core/Runtime.h"
#include "engine/input/EventSystem.h"
#include "engine/input/Input.h"
#include "engine/physics/Physics.h"
#include "engine/render/RenderSystem.h"
#include "engine/storage/StoredSettings.h"

namespace harness {

// The engine reads time from this object's clocks from here on, so the sources must be removed
// before the host dies; ~GameHarness does that.
HeadlessHost::HeadlessHost(const HarnessOptions& options)
    : dt(options.frameDt), screen(options.screenSize), wall(options.wallClockStart), monotonic(0.0) {
    engine::WallClock::SetSource(wall.Source());
    engine::Time::SetMonotonicClock(monotonic.Source());
    engine::Input::SetScreenSize(screen);
}

void HeadlessHost::StepFrame() {
    // Both clocks move before the tick, so code running in this frame already sees the frame's new
    // time. Sound and drawing follow the tick and work on the state it leaves.
    monotonic.Advance(dt);
    wall.Advance(dt);
    engine::Runtime::Tick(dt);
    engine::AudioSystem::Device().Update(dt);
    engine::render::RenderSystem::RenderFrame(screen);
    // As in headless runs of the game: a background load completes in the next frame.
    engine::Assets::WaitForBackgroundWork();
}

void HeadlessHost::SetFocus(bool hasFocus) {
    // The runtime hears of the change before the save, so settings the game writes in response to
    // losing focus are saved too.
    engine::Runtime::SetFocus(hasFocus);
    // The app saves when it loses focus; so does the harness, so tests see what a player keeps.
    if (!hasFocus) engine::StoredSettings::Save();
}

void HeadlessHost::SetScreenSize(glm::ivec2 size) {
    // The size is kept twice, here for drawing and in Input for the pointer; both must change
    // together.
    screen = size;
    engine::Input::SetScreenSize(size);
}

void GameHarness::ResetEngine() {
    engine::Runtime::ResetForTests();
    engine::Input::ResetForTests();
    engine::EventSystem::ResetForTests();
    engine::StoredSettings::ResetForTests();
    engine::render::RenderSystem::ResetForTests();
}

GameHarness::GameHarness(const HarnessOptions& options) {
    // Must come first: run later, it would undo the renderer and screen size set below.
    ResetEngine();
    engine::InstallEngineModules();
    nullRenderer = std::make_unique<engine::render::NullRenderer>();
    engine::render::RenderSystem::SetRenderer(nullRenderer.get());
    engine::AudioSystem::Open(engine::AudioBackend::Null);
    // After the reset: the runtime reset puts the system clocks back.
    hostPart = std::make_unique<HeadlessHost>(options);
}

GameHarness::~GameHarness() {
    // Runs while renderer, audio and clocks are still in place. The members are destroyed only
    // after this body, so the engine has let go of them by then.
    ResetEngine();
    engine::render::RenderSystem::SetRenderer(nullptr);
    engine::AudioSystem::Close();
    engine::WallClock::SetSource(nullptr);
    engine::Time::SetMonotonicClock(nullptr);
}

void GameHarness::Frames(int count) {
    for (int i = 0; i < count; ++i) hostPart->StepFrame();
}

void GameHarness::Seconds(double seconds) {
    // Rounds up to whole frames: at 1/60 s, 0.02 s is 1.2 steps and gives 2 frames. The small
    // subtraction keeps a quotient such as 60.000003 from costing a 61st frame.
    Frames(static_cast<int>(std::ceil(seconds / hostPart->FrameDt() - 1e-4)));
}

void GameHarness::Background(double seconds) {
    hostPart->SetFocus(false);
    // Only the wall clock jumps; the monotonic clock stands still. The save made on losing focus
    // happens before the jump.
    hostPart->AdvanceWallClock(seconds);
    hostPart->SetFocus(true);
}

void GameHarness::SetWallClock(double utcSeconds) {
    hostPart->wallClock().Set(utcSeconds);
}

double GameHarness::WallClockNow() const {
    return hostPart->wallClock().Now();
}

bool GameHarness::Command(const std::string& line) {
    std::ostringstream output;
    engine::ScriptRunner runner(*hostPart, output);
    // Each command gets a new runner, so the output holds this line's report alone. Success clears
    // lastFailure, so read it before the next command.
    bool held = runner.RunLine(line);
    lastFailure = held ? "" : output.str();
    return held;
}

bool GameHarness::Tap(std::string_view path) {
    return Command("tap " + std::string(path));
}

bool GameHarness::Down(std::string_view path) {
    return Command("down " + std::string(path));
}

bool GameHarness::Move(std::string_view path) {
    return Command("move " + std::string(path));
}

bool GameHarness::Up(std::string_view path) {
    return Command("up " + std::string(path));
}

bool GameHarness::Drag(std::string_view from, std::string_view to) {
    return Command("drag " + std::string(from) + " " + std::string(to));
}

engine::GameObject* GameHarness::Find(std::string_view path) const {
    return engine::ScriptPath::Find(path);
}

std::optional<std::string> GameHarness::Text(std::string_view path) const {
    engine::GameObject* object = Find(path);
    if (!object) return std::nullopt;
    return engine::ScriptRunner::ReadText(*object);
}

std::optional<std::string> GameHarness::Setting(std::string_view key) const {
    return engine::ScriptRunner::SettingText(key);
}

int GameHarness::RunScript(std::string_view script, std::string* output) {
    std::ostringstream text;
    engine::ScriptRunner runner(*hostPart, text);
    // A script that fails to load is not run and returns 1. The output is handed over in either
    // case, and lastFailure stays as it was.
    int code = runner.Load(script, "test-script") ? runner.Run() : 1;
    if (output) *output = text.str();
    return code;
}

}  // namespace harness
