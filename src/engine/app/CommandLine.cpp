/*
 * Reads the program's arguments in one pass from left to right and holds the help text that lists
 * them. Options are stored in the result as they are met; the first problem sets the error text
 * and ends the pass, so the options count only when Ok() is true. A repeated option replaces its
 * earlier value. The words settings, simulate and analytics take everything after them, so a
 * global option such as --data-dir has to come first.
 */
#include "engine/app/CommandLine.h"

#include <charconv>
#include <cmath>
#include <cstdlib>

#include "engine/core/Random.h"

namespace engine {
namespace {

// 9999-12-31 23:59:59 UTC: far beyond any real clock, and small enough that
// every later sum or difference of whole seconds stays inside 64 bits.
constexpr double kLatestUtc = 253402300799.0;
// A smaller step would turn every scripted wait into zero frames (or overflow
// the frame count), so checks after it would hold without anything happening.
constexpr float kSmallestDt = 1.0e-4f;

// Succeeds only when the whole text is one number: "12x" fails, and so does "3.5" for an integer
// type. Range limits are left to the caller.
template <class T>
bool ParseNumber(const std::string& text, T& out) {
    // Needed for the strtod branch: on an empty text its end pointer equals the end of the text,
    // which would pass as a valid 0.
    if (text.empty()) return false;
    if constexpr (std::is_floating_point_v<T>) {
        char* end = nullptr;
        double v = std::strtod(text.c_str(), &end);
        // strtod also reads "inf" and "nan" and turns 1e999 into infinity; the isfinite test
        // refuses all three.
        if (end != text.c_str() + text.size() || !std::isfinite(v)) return false;
        out = static_cast<T>(v);
        return true;
    } else {
        auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
        // from_chars skips no blanks and takes no plus sign, so " 5" and "+5" fail; a number too
        // large for the type comes back through ec.
        return ec == std::errc() && ptr == text.data() + text.size();
    }
}

}  // namespace

ParseResult ParseCommandLine(const std::vector<std::string>& args) {
    ParseResult result;
    AppOptions& o = result.options;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        // Takes the next word as the option's value and moves i past it, so the loop does not read
        // it again as an option. The word is taken whatever it looks like: "--scene --headless"
        // asks for a scene named "--headless". On failure the error is already set and the caller
        // only has to break.
        auto value = [&](std::string& out) {
            if (i + 1 >= args.size()) {
                result.error = a + " needs a value";
                return false;
            }
            out = args[++i];
            return true;
        };
        std::string v;
        if (a == "settings") {
            // With "--headless settings list", i is 1 and the command becomes {"list"}. The verb
            // alone stores an empty list, which still differs from an unset optional.
            o.settingsCommand = std::vector<std::string>(args.begin() + static_cast<long>(i) + 1, args.end());
            break;
        } else if (a == "simulate") {
            o.simulateCommand = std::vector<std::string>(args.begin() + static_cast<long>(i) + 1, args.end());
            break;
        } else if (a == "analytics") {
            o.analyticsCommand =
                std::vector<std::string>(args.begin() + static_cast<long>(i) + 1, args.end());
            break;
        } else if (a == "crash-test" && i + 1 == args.size()) {
            // Accepted only as the last word; with anything after it, the argument falls through
            // to the unknown option error.
            o.crashTest = true;
        } else if (a == "--headless") {
            o.headless = true;
        } else if (a == "--development") {
            o.development = true;
        } else if (a == "--editor") {
            o.editor = true;
        } else if (a == "--help" || a == "-h") {
            o.help = true;
        } else if (a == "--version") {
            o.version = true;
        } else if (a == "--dt") {
            if (!value(v)) break;
            // The value is written into the options before its range is checked, so after an error
            // dt may hold the refused number.
            if (!ParseNumber(v, o.dt) || !(o.dt >= kSmallestDt) || o.dt > 1.0f) {
                result.error = "--dt takes seconds between 0.0001 and 1, got '" + v + "'";
                break;
            }
        } else if (a == "--frames") {
            if (!value(v)) break;
            long long n = 0;
            // 0 is accepted and stored, which is not the same as leaving the option out.
            if (!ParseNumber(v, n) || n < 0) {
                result.error = "--frames takes a whole number, got '" + v + "'";
                break;
            }
            o.frames = n;
        } else if (a == "--utc") {
            if (!value(v)) break;
            double t = 0;
            if (!ParseNumber(v, t) || t < 0 || t > kLatestUtc) {
                result.error = "--utc takes Unix seconds from 0 to 253402300799 (year 9999), got '" + v + "'";
                break;
            }
            o.utc = t;
        } else if (a == "--data-dir") {
            if (!value(v)) break;
            o.dataDir = v;
        } else if (a == "--package") {
            if (!value(v)) break;
            o.packageFile = v;
        } else if (a == "--scene") {
            if (!value(v)) break;
            o.scene = v;
        } else if (a == "--run-mode") {
            if (!value(v)) break;
            if (v != "debug" && v != "release") {
                result.error = "--run-mode takes debug or release, got '" + v + "'";
                break;
            }
            o.runMode = v;
        } else if (a == "--seed") {
            if (!value(v)) break;
            o.seed = Random::ParseSeed(v);
            // Tests whether a seed was parsed, not its value, so seed 0 passes.
            if (!o.seed) {
                result.error = "--seed takes a whole number from 0 to 18446744073709551615, got '" + v + "'";
                break;
            }
        } else if (a == "--script") {
            if (!value(v)) break;
            o.script = v;
        } else if (a == "--size") {
            if (!value(v)) break;
            auto x = v.find('x');
            int w = 0;
            int h = 0;
            // "540x960" splits at index 3 into "540" and "960"; "540x" fails on the empty height
            // and "1x2x3" on "2x3". The npos test must come first: npos + 1 wraps to 0, so a plain
            // "540" would otherwise be read as both width and height.
            if (x == std::string::npos || !ParseNumber(v.substr(0, x), w) ||
                !ParseNumber(v.substr(x + 1), h) || w <= 0 || h <= 0 || w > 16384 || h > 16384) {
                result.error = "--size takes WIDTHxHEIGHT in pixels, got '" + v + "'";
                break;
            }
            o.width = w;
            o.height = h;
        } else {
            // Stray plain words end here too, since no positional arguments exist besides the
            // verbs.
            result.error = "unknown option '" + a + "'";
            break;
        }
    }
    return result;
}

// Kept by hand beside the parser: a new option needs a branch above and a line here, and a changed
// default needs its text changed.
std::string UsageText() {
    return "usage: muster [options]\n"
           "  --headless            run without a window, fixed frame step\n"
           "  --dt SECONDS          frame step of headless runs (default 1/60)\n"
           "  --frames N            stop after N frames\n"
           "  --size WxH            window size (headless: screen size), default 540x960\n"
           "  --data-dir DIR        where the stored settings live\n"
           "  --utc SECONDS         start the wall clock at this Unix time\n"
           "  --seed N              seed of every random draw (a whole number); default: from the clock\n"
           "  --package FILE        content package to open (default: indata beside the binary)\n"
           "  --script FILE         play a script of waits, taps, drags, checks and screenshots\n"
           "  --scene NAME          open this built-in scene instead of the game (checks, tools)\n"
           "  --run-mode MODE       debug (in-game console, no ads) or release (ads); default: the build's\n"
           "  --development         development build behaviour\n"
           "  --editor              behave as the desktop editor\n"
           "  --version             print the game's version and exit\n"
           "  --help                this text\n"
           "       muster [--data-dir DIR] settings list | get KEY | set KEY int|float|string VALUE | "
           "delete KEY\n"
           "       muster simulate --help   the balance simulator\n"
           "       muster [--data-dir DIR] analytics status | tail [N]\n"
           "       muster [--data-dir DIR] crash-test    crash on purpose; the next start uploads the "
           "report\n";
}

}  // namespace engine
