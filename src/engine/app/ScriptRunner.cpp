/*
 * Parses a line-based test script into commands and carries them out against a ScriptHost, one
 * frame at a time. Load checks the whole text before anything runs, and Run refuses to start
 * unless the last load succeeded; RunLine parses and executes a single line without a load.
 * Pointer commands go from path to object to screen point, then inject input and step a frame so
 * the game reacts to it. A failed command prints the expected and found values and ends the run
 * with 1.
 */
#include "engine/app/ScriptRunner.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <fstream>
#include <sstream>

#include "engine/app/ScriptPath.h"
#include "engine/core/GameObject.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/PlaneCollider.h"
#include "engine/render/RenderSystem.h"
#include "engine/storage/StoredSettings.h"

namespace engine {
namespace {

// Process-wide, so all runners share the installed functions. Either may be empty: screen points
// then come from colliders or transforms, and no object has readable text.
struct Seams {
    ScriptRunner::ScreenPointResolver screenPoint;
    ScriptRunner::TextReader text;
};

Seams& S() {
    static Seams seams;
    return seams;
}

// Returns a view into the same characters, so the source must outlive it. The cast to unsigned
// char is needed because isspace is undefined for negative values, which bytes of UTF-8 text can
// be.
std::string_view Trim(std::string_view text) {
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front()))) text.remove_prefix(1);
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back()))) text.remove_suffix(1);
    return text;
}

// The first word and the rest of the line after it (trimmed).
std::pair<std::string_view, std::string_view> SplitWord(std::string_view text) {
    text = Trim(text);
    size_t space = 0;
    while (space < text.size() && !std::isspace(static_cast<unsigned char>(text[space]))) ++space;
    return {text.substr(0, space), Trim(text.substr(space))};
}

// Copies each word into its own string, so the result does not depend on the line it came from. An
// empty word marks the end of the text.
std::vector<std::string> Words(std::string_view text) {
    std::vector<std::string> words;
    while (true) {
        auto [word, rest] = SplitWord(text);
        if (word.empty()) break;
        words.emplace_back(word);
        text = rest;
    }
    return words;
}

// The longest run one command may ask for: over 46 hours at 60 frames a second. Beyond it a count
// no longer fits the frame counter and the run would return at once.
constexpr double kMaxFramesPerCommand = 10'000'000.0;

// The whole text must be a number, so "1.5s" fails. from_chars ignores the locale and takes no
// leading plus sign, but it does accept "inf" and "nan", which the finite check turns away.
bool ParseNumber(std::string_view text, double& value) {
    auto begin = text.data();
    auto end = text.data() + text.size();
    auto result = std::from_chars(begin, end, value);
    return result.ec == std::errc() && result.ptr == end && std::isfinite(value);
}

std::string FloatText(float value) {
    char buffer[64];
    auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    return std::string(buffer, result.ptr);
}

std::string Quoted(std::string_view text) {
    return "\"" + std::string(text) + "\"";
}

void PrintTree(std::ostream& out, const GameObject& object, int depth) {
    out << std::string(static_cast<size_t>(depth) * 2, ' ') << ScriptRunner::Describe(object) << "\n";
    for (GameObject* child : object.Children()) PrintTree(out, *child, depth + 1);
}

}  // namespace

// ---- seams and shared helpers ---------------------------------------------

void ScriptRunner::SetScreenPointResolver(ScreenPointResolver resolver) {
    S().screenPoint = std::move(resolver);
}

void ScriptRunner::SetTextReader(TextReader reader) {
    S().text = std::move(reader);
}

// Tries the installed resolver first. When that gives no point, the object is projected through
// the main camera, using the centre of its box collider, else of its plane collider, else its own
// position.
std::optional<glm::vec2> ScriptRunner::ScreenPointOf(GameObject& object, glm::ivec2 screenSize) {
    if (S().screenPoint) {
        if (auto point = S().screenPoint(object)) return point;
    }
    Vector3 world = object.transform().position();
    if (auto* box = object.GetComponent<BoxCollider>()) {
        // The collider's centre is in the object's local space, so it has to pass through the
        // transform before projection.
        world = object.transform().TransformPoint(box->center);
    } else if (auto* plane = object.GetComponent<PlaneCollider>()) {
        world = object.transform().TransformPoint(plane->center);
    }
    glm::vec3 screen = render::RenderSystem::MainCamera().WorldToScreenPoint(world, glm::vec2(screenSize));
    // A point at or behind the camera has no meaningful place on the screen; the caller gets
    // nothing and reports a failure instead of tapping at a wrong spot.
    if (screen.z <= 0.0f) return std::nullopt;
    return glm::vec2(screen.x, screen.y);
}

std::optional<std::string> ScriptRunner::ReadText(GameObject& object) {
    // With no reader installed the answer is the same as for an object without text, and
    // expect-text fails on it.
    if (!S().text) return std::nullopt;
    return S().text(object);
}

// The stored type decides the form, and expect-setting compares the result as plain text. An
// integer 3 and a string "3" therefore look the same to a script.
std::optional<std::string> ScriptRunner::SettingText(std::string_view key) {
    auto entry = StoredSettings::Find(key);
    if (!entry) return std::nullopt;
    switch (entry->type) {
        case StoredSettings::Type::Int:
            return std::to_string(entry->intValue);
        case StoredSettings::Type::Float:
            return FloatText(entry->floatValue);
        case StoredSettings::Type::String:
            return entry->stringValue;
    }
    return std::nullopt;
}

// Shows the state in the hierarchy next to the object's own flag, so active=0 with self=1 tells
// that an ancestor is the one switched off.
std::string ScriptRunner::Describe(const GameObject& object) {
    std::string text = object.name() + "  active=" + (object.activeInHierarchy() ? "1" : "0") +
                       " self=" + (object.activeSelf() ? "1" : "0") +
                       " layer=" + std::to_string(object.layer()) + "  [";
    for (int i = 0; i < object.componentCount(); ++i) {
        if (i > 0) text += ", ";
        text += std::string(object.GetComponentAt(i)->TypeName());
    }
    return text + "]";
}

// Short drags still get 4 moves and long ones at most 60: 50 px rounds up to 3 and becomes 4, 500
// px gives 25, and 3000 px gives 150, cut to 60. Beyond 1200 px each move is therefore longer than
// 20 px.
int ScriptRunner::DragSteps(float pixels) {
    // About 20 px a frame, so objects on the way are crossed, not jumped over.
    return std::clamp(static_cast<int>(std::ceil(pixels / 20.0f)), 4, 60);
}

// ---- loading ---------------------------------------------------------------

ScriptRunner::ScriptRunner(ScriptHost& host, std::ostream& out) : host(host), out(out) {}

// Returns true with `parsed` empty for a blank or comment line, true with a command for a good
// one, and false after printing the reason for a bad one. Callers must test both the result and
// the optional.
bool ScriptRunner::Parse(int line, std::string_view text, std::optional<Command>& parsed) {
    parsed.reset();
    std::string_view content = text;
    // A '#' at the start of a word starts a comment; inside a word it is text
    // ("<color=#FFD23F>"), so expected texts may hold colour tags.
    for (size_t i = 0; i < content.size(); ++i) {
        if (content[i] == '#' && (i == 0 || content[i - 1] == ' ' || content[i - 1] == '\t')) {
            content = content.substr(0, i);
            break;
        }
    }
    content = Trim(content);
    if (content.empty()) return true;

    Command command;
    command.line = line;
    // Keeps the line as written, comment included, because the error messages quote it.
    command.text = std::string(Trim(text));
    auto [verb, rest] = SplitWord(content);
    command.verb = std::string(verb);
    // Returns false so that a check can print and leave Parse in one statement; the helpers below
    // rely on this.
    auto bad = [&](const std::string& why) {
        out << source << ":" << line << ": " << why << ": " << command.text << "\n";
        return false;
    };
    auto words = Words(rest);
    auto needWords = [&](size_t count, const char* usage) {
        if (words.size() != count) return bad(std::string("expected ") + usage);
        return true;
    };
    auto needPath = [&](const std::string& path) {
        if (!ScriptPath::IsWellFormed(path)) return bad("malformed path '" + path + "'");
        return true;
    };

    // Refers into `command`, so it must not be used after the command is moved out at the end.
    const std::string& v = command.verb;
    if (v == "wait" || v == "background") {
        if (!needWords(1, (v + " SECONDS").c_str())) return false;
        if (!ParseNumber(words[0], command.number) || command.number < 0.0)
            return bad("'" + words[0] + "' is not a number of seconds");
    } else if (v == "frames") {
        if (!needWords(1, "frames N")) return false;
        if (!ParseNumber(words[0], command.number) || command.number < 0.0 ||
            command.number != std::floor(command.number))
            return bad("'" + words[0] + "' is not a whole number of frames");
        // The bound is checked here because Execute later casts the count to int without another
        // test. The limit for "wait" has to wait until then, as it depends on the host's frame
        // step.
        if (command.number > kMaxFramesPerCommand)
            return bad("'" + words[0] + "' frames is more than one command may run (10000000)");
    } else if (v == "tap" || v == "down" || v == "move" || v == "up" || v == "print" || v == "tree") {
        if (!needWords(1, (v + " PATH").c_str()) || !needPath(words[0])) return false;
        command.args = words;
    } else if (v == "drag") {
        if (!needWords(2, "drag FROM TO") || !needPath(words[0]) || !needPath(words[1])) return false;
        command.args = words;
    } else if (v == "expect-text") {
        // Only the path is split off. The rest of the line is the expected text with its inner
        // spaces, so "expect-text //info Level  2" expects "Level  2". Nothing after the path
        // means that an empty text is expected.
        auto [path, value] = SplitWord(rest);
        if (path.empty()) return bad("expected expect-text PATH TEXT");
        if (!needPath(std::string(path))) return false;
        command.args = {std::string(path), std::string(value)};
    } else if (v == "expect-active") {
        if (!needWords(2, "expect-active PATH 0|1") || !needPath(words[0])) return false;
        if (words[1] != "0" && words[1] != "1") return bad("'" + words[1] + "' is not 0 or 1");
        command.args = words;
    } else if (v == "expect-setting") {
        // The key ends at the first white space and is not checked as a path; the value may hold
        // spaces or be empty.
        auto [key, value] = SplitWord(rest);
        if (key.empty()) return bad("expected expect-setting KEY VALUE");
        command.args = {std::string(key), std::string(value)};
    } else if (v == "shot") {
        if (!needWords(1, "shot FILE.png")) return false;
        command.args = words;
    } else if (v == "quit") {
        if (!needWords(0, "quit with nothing after it")) return false;
    } else {
        return bad("unknown command '" + v + "'");
    }
    parsed = std::move(command);
    return true;
}

bool ScriptRunner::Load(std::string_view text, std::string sourceName) {
    source = std::move(sourceName);
    commands.clear();
    // A quit from an earlier script must not end the new one after its first command.
    quitRequested = false;
    bool ok = true;
    int line = 0;
    std::istringstream lines{std::string(text)};
    std::string current;
    while (std::getline(lines, current)) {
        ++line;
        std::optional<Command> command;
        if (!Parse(line, current, command)) {
            ok = false;
            // Goes on after a bad line so that one load reports all the faulty lines.
            continue;
        }
        if (command) commands.push_back(std::move(*command));
    }
    loaded = ok;
    // Loading is all or nothing: one bad line leaves no commands behind. A script with only blank
    // lines and comments does load, and Run then returns 0.
    if (!ok) commands.clear();
    return ok;
}

bool ScriptRunner::LoadFile(const std::filesystem::path& file) {
    std::error_code ec;
    // The error_code overload does not throw; a path that cannot be examined falls through to the
    // open below, which reports it.
    if (std::filesystem::is_directory(file, ec)) {
        // A directory opens as a stream of nothing: the run would pass without a single command.
        out << file.string() << ": is a directory, not a script\n";
        // Commands from an earlier load may still be stored; clearing this flag is what keeps Run
        // from executing them.
        loaded = false;
        return false;
    }
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        out << file.string() << ": cannot read the script\n";
        loaded = false;
        return false;
    }
    std::stringstream buffer;
    buffer << in.rdbuf();
    return Load(buffer.str(), file.string());
}

// ---- running ---------------------------------------------------------------

int ScriptRunner::Run() {
    if (!loaded) return 1;
    // Commands run strictly in order, and the first failure stops the run, since later lines
    // usually build on the state left by earlier ones.
    for (const Command& command : commands) {
        if (!Execute(command)) return 1;
        if (quitRequested) break;
    }
    return 0;
}

bool ScriptRunner::RunLine(std::string_view line) {
    std::optional<Command> command;
    if (!Parse(1, line, command)) return false;
    return !command || Execute(*command);
}

// The constant false lets callers write "return Fail(...)" as their way out.
bool ScriptRunner::Fail(const Command& command, std::string_view expected, std::string_view found) {
    out << source << ":" << command.line << ": FAILED: " << command.text << "\n"
        << "  expected: " << expected << "\n"
        << "  found:    " << found << "\n";
    return false;
}

void ScriptRunner::Step(int frames) {
    for (int i = 0; i < frames; ++i) host.StepFrame();
}

// Prints the failure itself, so a caller that gets nullptr just returns false. Pointer commands
// ask for an active object; the checks and the print commands accept inactive ones.
GameObject* ScriptRunner::Target(const Command& command, const std::string& path, bool needActive) {
    GameObject* object = ScriptPath::Find(path);
    if (!object) {
        Fail(command, "an object at " + path, "nothing");
        return nullptr;
    }
    if (needActive && !object->activeInHierarchy()) {
        Fail(command, path + " active in the hierarchy", "inactive (" + Describe(*object) + ")");
        return nullptr;
    }
    return object;
}

bool ScriptRunner::Pointer(const Command& command, TouchPhase phase, const std::string& path) {
    GameObject* object = Target(command, path, true);
    if (!object) return false;
    // The point is worked out anew on each call, so an object that has moved since the last
    // pointer command is hit where it is now.
    auto point = ScreenPointOf(*object, host.ScreenSize());
    if (!point) return Fail(command, "a screen point for " + path, "none (behind the camera)");
    // The event must be injected before the step, as that frame is the one meant to process it.
    // All commands use pointer 0, so "down", "move" and "up" form one gesture.
    Input::InjectPointer(0, phase, *point);
    Step(1);
    return true;
}

bool ScriptRunner::Execute(const Command& command) {
    // Pointer input is hit-tested in the screen the host reports.
    if (Input::screenSize().x <= 0 || Input::screenSize().y <= 0) Input::SetScreenSize(host.ScreenSize());
    // An exception thrown while a command runs is reported as a failure of that script line
    // instead of ending the whole process.
    try {
        const std::string& v = command.verb;
        if (v == "wait") {
            float dt = host.FrameDt();
            // Written as a negated comparison so that a NaN step fails too; the division below
            // needs a positive one.
            if (!(dt > 0.0f)) return Fail(command, "a host frame step above 0", std::to_string(dt));
            // Part frames round up, so 0.03 s at 0.02 s a frame runs 2. The small slack absorbs
            // float error: 0.02 stored as a float makes 1 s come to 50.000001 frames, which would
            // otherwise become 51. A wait of 0 runs none.
            const double frames = std::ceil(command.number / dt - 1e-4);
            // Tested before the cast, because converting a double that does not fit an int is
            // undefined.
            if (!(frames <= kMaxFramesPerCommand))
                return Fail(command, "a wait of at most 10000000 frames",
                            std::to_string(frames) + " frames of " + std::to_string(dt) + " s");
            Step(static_cast<int>(frames));
        } else if (v == "frames") {
            Step(static_cast<int>(command.number));
        } else if (v == "tap") {
            if (!Pointer(command, TouchPhase::Began, command.args[0])) return false;
            // The release looks the object up again after the press has had its frame. If the
            // press removed or deactivated it, the tap fails here.
            return Pointer(command, TouchPhase::Ended, command.args[0]);
        } else if (v == "down") {
            return Pointer(command, TouchPhase::Began, command.args[0]);
        } else if (v == "move") {
            return Pointer(command, TouchPhase::Moved, command.args[0]);
        } else if (v == "up") {
            return Pointer(command, TouchPhase::Ended, command.args[0]);
        } else if (v == "drag") {
            // Both ends are found and projected before the press, so a failed lookup does not
            // leave the pointer held down. The two points then stay fixed, even if the objects
            // move during the drag.
            GameObject* from = Target(command, command.args[0], true);
            GameObject* to = from ? Target(command, command.args[1], true) : nullptr;
            if (!to) return false;
            auto start = ScreenPointOf(*from, host.ScreenSize());
            auto end = ScreenPointOf(*to, host.ScreenSize());
            if (!start || !end)
                return Fail(command, "screen points for both ends", "none (behind the camera)");
            Input::InjectPointer(0, TouchPhase::Began, *start);
            Step(1);
            int steps = DragSteps(glm::length(*end - *start));
            // Counting from 1 skips the start, already used by the press, and makes the last move
            // land exactly on the end. A 100 px drag takes 5 moves of 20 px, 7 frames in all with
            // press and release.
            for (int i = 1; i <= steps; ++i) {
                float t = static_cast<float>(i) / static_cast<float>(steps);
                Input::InjectPointer(0, TouchPhase::Moved, *start + (*end - *start) * t);
                Step(1);
            }
            Input::InjectPointer(0, TouchPhase::Ended, *end);
            Step(1);
        } else if (v == "background") {
            // The clock moves between losing and regaining focus, so the game sees the time as
            // spent in the background. The command steps no frames itself; a script that wants to
            // see the effect adds "frames" or "wait".
            host.SetFocus(false);
            host.AdvanceWallClock(command.number);
            host.SetFocus(true);
        } else if (v == "expect-text") {
            GameObject* object = Target(command, command.args[0], false);
            if (!object) return false;
            auto text = ReadText(*object);
            if (!text)
                return Fail(command, Quoted(command.args[1]), "no text component on " + command.args[0]);
            // The comparison is exact, with case, colour tags and spaces all counting.
            if (*text != command.args[1]) return Fail(command, Quoted(command.args[1]), Quoted(*text));
        } else if (v == "expect-active") {
            GameObject* object = Target(command, command.args[0], false);
            if (!object) return false;
            std::string found = object->activeInHierarchy() ? "1" : "0";
            if (found != command.args[1])
                return Fail(command, "activeInHierarchy " + command.args[1],
                            found + " (" + Describe(*object) + ")");
        } else if (v == "expect-setting") {
            auto value = SettingText(command.args[0]);
            if (!value) return Fail(command, Quoted(command.args[1]), "no key " + command.args[0]);
            if (*value != command.args[1]) return Fail(command, Quoted(command.args[1]), Quoted(*value));
        } else if (v == "print" || v == "tree") {
            GameObject* object = Target(command, command.args[0], false);
            if (!object) return false;
            if (v == "print") {
                out << object->Path() << ": " << Describe(*object) << "\n";
            } else {
                PrintTree(out, *object, 0);
            }
        } else if (v == "shot") {
            render::Renderer* renderer = render::RenderSystem::GetRenderer();
            // Both renderer checks come before drawing, so a run without pixels gets a clear
            // message instead of a failed write.
            if (!renderer) return Fail(command, "a renderer with pixels", "no renderer installed");
            if (renderer->Name() == "null")
                return Fail(command, "a renderer with pixels",
                            "the null renderer (a headless run has no pixels)");
            // Drawn now and read before any swap, as the renderer requires.
            render::RenderSystem::RenderFrame(host.ScreenSize());
            if (!renderer->SaveScreenshot(command.args[0]))
                return Fail(command, "a screenshot written to " + command.args[0], "the write failed");
            out << "shot " << command.args[0] << "\n";
        } else if (v == "quit") {
            // Only sets the flag; Run looks at it after the command returns and ends with 0,
            // leaving the later lines unexecuted.
            quitRequested = true;
        }
    } catch (const std::exception& e) {
        return Fail(command, "the line to run", std::string("an exception: ") + e.what());
    }
    return true;
}

}  // namespace engine
