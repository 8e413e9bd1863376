// ScriptRunner: plays a script of waits, pointer input on named objects,
// checks and screenshots against the running game, one command a line
// ('#' starts a comment, blank lines are skipped). The whole script is
// checked before anything runs. A failed line prints its number, the line,
// what was expected and what was found, and ends the run with exit code 1.
// Not a scripting language: no variables, no branches.
//
//   wait SECONDS | frames N        run the game (frames of the host's step)
//   tap | down | move | up PATH    pointer 0 at the object's screen point
//   drag FROM TO                   down, a straight move over several frames, up
//   background SECONDS             focus lost, wall clock on by SECONDS, focus back
//   expect-text PATH TEXT          the object's text (TEXT: the rest of the line)
//   expect-active PATH 0|1         activeInHierarchy
//   expect-setting KEY VALUE       a stored setting, compared as text
//   print PATH | tree PATH         a line / an indented subtree
//   shot FILE.png                  a screenshot (needs a renderer with pixels)
//   quit                           end now
// PATH is a ScriptPath. Pointer commands need the object active in the hierarchy.
#pragma once

#include <filesystem>
#include <functional>
#include <iostream>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <glm/vec2.hpp>

#include "engine/app/ScriptHost.h"
#include "engine/input/Input.h"

namespace engine {

class GameObject;

class ScriptRunner {
  public:
    // Seams for the UI layer; empty functions restore the defaults.
    // Where a pointer aims at the object, or nothing to use the default
    // (a collider's centre, else the object's position, through the main camera).
    using ScreenPointResolver = std::function<std::optional<glm::vec2>(GameObject&)>;
    // The text the object shows, or nothing when it has no text component.
    using TextReader = std::function<std::optional<std::string>(GameObject&)>;
    static void SetScreenPointResolver(ScreenPointResolver resolver);
    static void SetTextReader(TextReader reader);

    // The resolver's point, else the default projection; nothing when the
    // point is behind the camera.
    static std::optional<glm::vec2> ScreenPointOf(GameObject& object, glm::ivec2 screenSize);
    static std::optional<std::string> ReadText(GameObject& object);
    // A stored setting as the script compares it; nothing when the key is absent.
    static std::optional<std::string> SettingText(std::string_view key);
    // "name  active=1 self=1 layer=0  [Comp, Comp]".
    static std::string Describe(const GameObject& object);

    explicit ScriptRunner(ScriptHost& host, std::ostream& out = std::cout);

    // Parses and checks every line; false (each problem printed) on any error.
    bool Load(std::string_view text, std::string sourceName = "script");
    bool LoadFile(const std::filesystem::path& file);
    // Runs the loaded script: 0 when every line held (or at quit), 1 on the
    // first failure or when the script did not load.
    int Run();
    // Checks and runs one command line now; true when it held.
    bool RunLine(std::string_view line);

    // Frames a drag of this many pixels takes between its down and its up.
    static int DragSteps(float pixels);

  private:
    struct Command {
        int line = 0;
        std::string text;
        std::string verb;
        std::vector<std::string> args;  // per verb; see Parse
        double number = 0.0;
    };

    bool Parse(int line, std::string_view text, std::optional<Command>& out);
    bool Execute(const Command& command);
    bool Fail(const Command& command, std::string_view expected, std::string_view found);
    GameObject* Target(const Command& command, const std::string& path, bool needActive);
    bool Pointer(const Command& command, TouchPhase phase, const std::string& path);
    void Step(int frames);

    ScriptHost& host;
    std::ostream& out;
    std::string source = "script";
    std::vector<Command> commands;
    bool loaded = false;
    bool quitRequested = false;
};

}  // namespace engine
