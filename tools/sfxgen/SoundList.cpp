/*
 * Turns the text of the parameter file into Sound records and works out how long each will be.
 * ParseSoundList joins continued lines, cuts each sound at '|' and hands the first section to
 * ReadSoundOptions and the others to ReadLayer. Both report through a LineReader, which appends to
 * the shared error list and remembers that its line has failed. Reading carries on after most
 * faults so that one run shows many of them, but a line with a fault yields no Sound. Sounds are
 * registered in file order, so a copy can refer only to one above it.
 */
#include "SoundList.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <functional>
#include <map>
#include <optional>
#include <set>

namespace sfxgen {
namespace {

// Strips '\r' as well, so files with Windows line ends parse alike. The result is a view into the
// argument and lives no longer than the text behind it.
std::string_view Trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t' || s.front() == '\r')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
    return s;
}

// Keeps empty pieces: "a,,b" gives three parts and an empty string gives one, so the result has at
// least one element. Callers see a stray separator as an empty item and can report it.
std::vector<std::string_view> Split(std::string_view s, char separator) {
    std::vector<std::string_view> parts;
    size_t start = 0;
    // Runs one step past the last character, so the end of the text closes the last piece just as
    // a separator would.
    for (size_t i = 0; i <= s.size(); ++i) {
        if (i == s.size() || s[i] == separator) {
            parts.push_back(s.substr(start, i - start));
            start = i + 1;
        }
    }
    return parts;
}

// Unlike Split, this treats a run of spaces and tabs as a single gap and never yields an empty
// word, so blank text gives an empty list.
std::vector<std::string_view> Words(std::string_view s) {
    std::vector<std::string_view> words;
    size_t i = 0;
    while (i < s.size()) {
        while (i < s.size() && (s[i] == ' ' || s[i] == '\t')) ++i;
        size_t start = i;
        while (i < s.size() && s[i] != ' ' && s[i] != '\t') ++i;
        if (i > start) words.push_back(s.substr(start, i - start));
    }
    return words;
}

std::optional<double> Number(std::string_view text) {
    double value = 0.0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The whole text must be used up, so "0.5s" is refused rather than read as 0.5. from_chars
    // also accepts "inf" and "nan", which the finite test turns away before they can slip through
    // range checks.
    if (ec != std::errc() || end != text.data() + text.size() || !std::isfinite(value)) return std::nullopt;
    return value;
}

// Hashes a sound's path into the default seed of its noise layers. Changing the constants or the
// loop would change the noise of every sound that gives no seed= of its own. The bytes are read as
// unsigned so that the result does not depend on the sign of char.
uint64_t Fnv1a(std::string_view text) {
    uint64_t h = 1469598103934665603ull;
    for (unsigned char c : text) h = (h ^ c) * 1099511628211ull;
    return h;
}

// Collects the faults of one line; the first one per key is enough.
class LineReader {
  public:
    // Keeps a view of the file name and a reference to the error list, so both must outlive the
    // reader. One reader serves one sound, which makes Failed() cover the options and all layers
    // together.
    LineReader(std::string_view file, int line, std::vector<std::string>& errors)
        : file(file), line(line), errors(errors) {}

    void Fail(const std::string& what) {
        errors.push_back(std::string(file) + ":" + std::to_string(line) + ": " + what);
        failed = true;
    }
    bool Failed() const { return failed; }

    // A number in [low, high] for `key`.
    bool ReadNumber(std::string_view key, std::string_view value, double low, double high, double& out) {
        auto n = Number(value);
        if (!n) {
            Fail("bad number '" + std::string(value) + "' for " + std::string(key));
            return false;
        }
        if (*n < low || *n > high) {
            Fail(std::string(key) + "=" + std::string(value) + " is out of range [" + Short(low) + ", " +
                 Short(high) + "]");
            return false;
        }
        // Written only on success: after a fault the field keeps its former value.
        out = *n;
        return true;
    }

    // A frequency given in Hz or as a note name.
    bool ReadPitch(std::string_view key, std::string_view value, double& out) {
        // Note names are tried first. They start with a capital letter from A to G, so no plain
        // number can be taken for one.
        if (double f = NoteFrequency(value); f > 0.0) {
            out = f;
            return true;
        }
        // Separates text that is no number, which gets the hint about notes, from a number outside
        // 10 to 20000 Hz, which gets the range message of ReadNumber.
        if (!Number(value)) {
            Fail("bad pitch '" + std::string(value) + "' for " + std::string(key) +
                 " (Hz or a note like A4)");
            return false;
        }
        return ReadNumber(key, value, 10.0, 20000.0, out);
    }

  private:
    static std::string Short(double v) {
        char buf[32];
        std::snprintf(buf, sizeof buf, "%g", v);
        return buf;
    }
    std::string_view file;
    int line;
    std::vector<std::string>& errors;
    bool failed = false;
};

std::optional<Wave> WaveNamed(std::string_view name) {
    static const std::map<std::string_view, Wave> kWaves{{"sine", Wave::Sine},
                                                         {"triangle", Wave::Triangle},
                                                         {"square", Wave::Square},
                                                         {"saw", Wave::Saw},
                                                         {"noise", Wave::Noise}};
    auto it = kWaves.find(name);
    if (it == kWaves.end()) return std::nullopt;
    return it->second;
}

// "C5:1,E5:0.5,r:1,C4+G4:2"
bool ReadNotes(LineReader& reader, std::string_view value, std::vector<Note>& out) {
    // Each item is pitches, a colon and a length: "C4+G4:2" becomes a Note with two frequencies
    // and 2 beats.
    for (std::string_view item : Split(value, ',')) {
        auto colon = item.find(':');
        if (colon == std::string_view::npos) {
            reader.Fail("note '" + std::string(item) + "' needs a length in beats (like C5:1)");
            return false;
        }
        Note note;
        if (!reader.ReadNumber("note length", item.substr(colon + 1), 0.01, 64.0, note.beats)) return false;
        std::string_view pitches = item.substr(0, colon);
        // A rest leaves the list of frequencies empty. It still carries its beats, so the notes
        // after it start later.
        if (pitches != "r") {
            for (std::string_view p : Split(pitches, '+')) {
                double f = NoteFrequency(p);
                // NoteFrequency returns 0 for anything but a note name, so the text is then tried
                // as Hz and ReadNumber puts the value into f. Number is asked first so that a
                // misspelt note gets the fuller message below.
                if (f <= 0.0 && !(Number(p) && reader.ReadNumber("note", p, 10.0, 20000.0, f))) {
                    // A number out of range has already been reported by ReadNumber and needs no
                    // second message.
                    if (!reader.Failed()) {
                        reader.Fail("bad note '" + std::string(p) +
                                    "' (like C5, F#4, Bb3, 440, or r for a rest)");
                    }
                    return false;
                }
                note.frequencies.push_back(f);
            }
        }
        out.push_back(std::move(note));
    }
    return true;
}

// Reads comma-separated values from 0 to 1, appending as it goes. A trailing comma leaves an empty
// item, which is reported as a bad number.
bool ReadList(LineReader& reader, std::string_view key, std::string_view value, std::vector<double>& out) {
    for (std::string_view item : Split(value, ',')) {
        double v = 0.0;
        if (!reader.ReadNumber(key, item, 0.0, 1.0, v)) return false;
        out.push_back(v);
    }
    return true;
}

void ReadLayer(LineReader& reader, std::string_view text, Layer& layer) {
    std::vector<std::string_view> words = Words(text);
    if (words.empty()) {
        reader.Fail("empty layer between '|'");
        return;
    }
    auto wave = WaveNamed(words[0]);
    if (!wave) {
        reader.Fail("unknown wave '" + std::string(words[0]) + "' (sine, triangle, square, saw, noise)");
        return;
    }
    layer.wave = *wave;
    using Setter = std::function<bool(std::string_view)>;
    // Builds the setter for a plain numeric key. The key and limits are captured by value because
    // they are parameters of this lambda and are gone when the setter runs, while field refers to
    // the layer's own member.
    auto number = [&](std::string_view key, double low, double high, double& field) -> Setter {
        return [&reader, key, low, high, &field](std::string_view v) {
            return reader.ReadNumber(key, v, low, high, field);
        };
    };
    // Built anew for each layer, since the setters are bound to this reader and this layer.
    const std::map<std::string_view, Setter> setters{
        {"at", number("at", 0.0, 600.0, layer.at)},
        {"dur", number("dur", 0.001, 600.0, layer.duration)},
        {"freq", [&](std::string_view v) { return reader.ReadPitch("freq", v, layer.frequency); }},
        {"to", [&](std::string_view v) { return reader.ReadPitch("to", v, layer.sweepTo); }},
        {"attack", number("attack", 0.0, 60.0, layer.attack)},
        {"release", number("release", 0.0, 60.0, layer.release)},
        {"decay", number("decay", 0.0, 60.0, layer.decay)},
        {"vol", number("vol", 0.0, 10.0, layer.volume)},
        {"duty", number("duty", 0.05, 0.95, layer.duty)},
        {"vib", number("vib", 0.0, 50.0, layer.vibratoRate)},
        {"vibdepth", number("vibdepth", 0.0, 12.0, layer.vibratoDepth)},
        {"lp", number("lp", 10.0, 20000.0, layer.lowPass)},
        {"hp", number("hp", 10.0, 20000.0, layer.highPass)},
        {"detune", number("detune", 0.0, 100.0, layer.detune)},
        {"beat", number("beat", 0.01, 10.0, layer.beat)},
        {"gate", number("gate", 0.05, 1.0, layer.gate)},
        {"repeat",
         [&](std::string_view v) {
             double r = 0.0;
             if (!reader.ReadNumber("repeat", v, 1.0, 1000.0, r)) return false;
             // The fraction is dropped: repeat=2.7 plays twice.
             layer.repeat = int(r);
             return true;
         }},
        {"harm", [&](std::string_view v) { return ReadList(reader, "harm", v, layer.harmonics); }},
        {"notes", [&](std::string_view v) { return ReadNotes(reader, v, layer.notes); }},
        {"seed",
         [&](std::string_view v) {
             // A double holds each whole number up to 2^53 exactly, so no seed in the 32-bit range
             // loses digits on the way.
             double s = 0.0;
             if (!reader.ReadNumber("seed", v, 0.0, 4294967295.0, s)) return false;
             layer.seed = uint64_t(s);
             return true;
         }},
    };
    // Refusing a repeated key matters most for harm and notes, whose readers append: a second list
    // would be joined to the first.
    std::set<std::string_view> seen;
    for (size_t i = 1; i < words.size(); ++i) {
        auto eq = words[i].find('=');
        std::string_view key = words[i].substr(0, eq);
        // Catches both a word without '=' and one with nothing after it, such as "freq=". The loop
        // goes on, so further faults of the layer are reported too.
        if (eq == std::string_view::npos || eq + 1 == words[i].size()) {
            reader.Fail("expected key=value, found '" + std::string(words[i]) + "'");
            continue;
        }
        auto it = setters.find(key);
        if (it == setters.end()) {
            reader.Fail("unknown layer parameter '" + std::string(key) + "'");
            continue;
        }
        if (!seen.insert(key).second) {
            reader.Fail("'" + std::string(key) + "' given twice");
            continue;
        }
        it->second(words[i].substr(eq + 1));
    }
    // The checks below look at several fields together. After a fault they could mislead: a bad
    // freq= would also be reported as a missing one.
    if (reader.Failed()) return;
    if (!layer.notes.empty() && layer.beat <= 0.0) reader.Fail("notes need beat=");
    // Noise may go without a pitch, as RenderTone then leaves out its pitch filter. The other
    // waves have nothing to play without one.
    if (layer.wave != Wave::Noise && layer.notes.empty() && layer.frequency <= 0.0) {
        reader.Fail("a " + std::string(words[0]) + " layer needs freq= or notes=");
    }
}

struct Options {
    std::string copyOf;
};

// Handles the words after the path, which is words[0]. An option given twice is not refused here
// as it is in ReadLayer; the later valid value wins.
void ReadSoundOptions(LineReader& reader, const std::vector<std::string_view>& words, Sound& sound,
                      Options& options) {
    for (size_t i = 1; i < words.size(); ++i) {
        auto eq = words[i].find('=');
        if (eq == std::string_view::npos || eq + 1 == words[i].size()) {
            reader.Fail("expected key=value, found '" + std::string(words[i]) + "'");
            continue;
        }
        std::string_view key = words[i].substr(0, eq), value = words[i].substr(eq + 1);
        double v = 0.0;
        if (key == "peak") {
            reader.ReadNumber(key, value, 0.01, 1.0, sound.peak);
        } else if (key == "length") {
            reader.ReadNumber(key, value, 0.001, 600.0, sound.length);
        } else if (key == "fade") {
            reader.ReadNumber(key, value, 0.0, 1.0, sound.fade);
        } else if (key == "loop") {
            if (reader.ReadNumber(key, value, 0.0, 1.0, v)) sound.loop = v != 0.0;
        } else if (key == "kbps") {
            if (reader.ReadNumber(key, value, 32.0, 320.0, v)) sound.bitrate = int(v);
        } else if (key == "echo") {
            auto colon = value.find(':');
            if (colon == std::string_view::npos) {
                reader.Fail("echo needs delay:feedback (like echo=0.25:0.3)");
                continue;
            }
            reader.ReadNumber("echo delay", value.substr(0, colon), 0.01, 5.0, sound.echoDelay);
            // The limit of 0.9 keeps each repeat quieter than the last. At 1 the echo would never
            // die away, and SampleCount would divide by log(1), which is 0.
            reader.ReadNumber("echo feedback", value.substr(colon + 1), 0.0, 0.9, sound.echoFeedback);
        } else if (key == "copy") {
            options.copyOf = std::string(value);
        } else {
            reader.Fail("unknown sound option '" + std::string(key) + "'");
        }
    }
}

// The suffix must have something before it, so a path of just ".wav" does not count.
bool EndsWith(std::string_view s, std::string_view suffix) {
    return s.size() > suffix.size() && s.substr(s.size() - suffix.size()) == suffix;
}

}  // namespace

// Counts semitones with A4 as 69. "A4" gives 12 * 5 + 9 = 69 and so 440 Hz; "C#5" gives 12 * 6 + 1
// = 73, four semitones higher, about 554.37 Hz. Octaves change at C, and an accidental may cross
// that border: "Cb4" is 59, the same as "B3".
double NoteFrequency(std::string_view name) {
    if (name.size() < 2 || name.size() > 4) return 0.0;
    static constexpr int kSemitone[7] = {9, 11, 0, 2, 4, 5, 7};  // A B C D E F G
    if (name[0] < 'A' || name[0] > 'G') return 0.0;
    int semitone = kSemitone[name[0] - 'A'];
    size_t i = 1;
    if (name[i] == '#' || name[i] == 'b') {
        semitone += name[i] == '#' ? 1 : -1;
        ++i;
    }
    int octave = 0;
    auto [end, ec] = std::from_chars(name.data() + i, name.data() + name.size(), octave);
    if (i >= name.size() || ec != std::errc() || end != name.data() + name.size() || octave > 9) return 0.0;
    const int midi = 12 * (octave + 1) + semitone;
    return 440.0 * std::pow(2.0, (midi - 69) / 12.0);
}

// A given length wins outright; otherwise the layer that ends last decides. A layer at 0.5 s with
// two beats of 0.25 s repeated twice spans 1 s, so it ends at 1.5 s, which is 66150 samples.
// Render sizes its result by this number.
int64_t Sound::SampleCount() const {
    double seconds = length;
    if (seconds <= 0.0) {
        for (const Layer& l : layers) {
            double beats = 0.0;
            for (const Note& n : l.notes) beats += n.beats;
            // The gate is left out on purpose of timing: a sequence spans its full beats, rests
            // and final gap included, so a looped one comes round in time.
            const double span = l.notes.empty() ? l.duration : beats * l.beat * l.repeat;
            seconds = std::max(seconds, l.at + span);
        }
        // A loop gets no extra time because Render folds its echo back to the start. Otherwise a
        // delay of 0.25 s at feedback 0.3 needs ceil(3.83) = 4 repeats and adds 1 s.
        if (!loop && echoDelay > 0.0 && echoFeedback > 0.0) {
            // Until the echo has died away to -40 dB.
            seconds += echoDelay * std::ceil(std::log(0.01) / std::log(echoFeedback));
        }
    }
    // At least one sample, because Render takes remainders by this count.
    return std::max<int64_t>(1, std::llround(seconds * kSampleRate));
}

ParseResult ParseSoundList(std::string_view text, std::string_view fileName) {
    ParseResult result;
    // Holds indices into result.sounds rather than pointers, which would dangle when the vector
    // grows.
    std::map<std::string, size_t, std::less<>> byPath;
    std::vector<std::string_view> lines = Split(text, '\n');
    for (size_t i = 0; i < lines.size(); ++i) {
        // Taken before continuation lines move i forward, so faults name the line on which the
        // sound begins.
        const int lineNumber = int(i) + 1;
        // The views made below point into this string, which lasts for one round of the loop.
        // Whatever a Sound keeps must therefore be copied out.
        std::string joined(Trim(lines[i]));
        // A trailing backslash continues the sound on the next line.
        while (!joined.empty() && joined.back() == '\\' && i + 1 < lines.size()) {
            joined.pop_back();
            // The space stands in for the backslash, so the last word of one line does not fuse
            // with the first of the next.
            joined += " ";
            joined += Trim(lines[++i]);
        }
        std::string_view line = Trim(joined);
        if (line.empty() || line.front() == '#') continue;

        LineReader reader(fileName, lineNumber, result.errors);
        std::vector<std::string_view> sections = Split(line, '|');
        std::vector<std::string_view> head = Words(sections[0]);
        Sound sound;
        sound.line = lineNumber;
        sound.path = std::string(head[0]);
        if (!EndsWith(sound.path, ".wav") && !EndsWith(sound.path, ".mp3")) {
            reader.Fail("output path '" + sound.path + "' must end in .wav or .mp3");
        }
        if (byPath.contains(sound.path)) {
            reader.Fail("'" + sound.path + "' is already defined on line " +
                        std::to_string(result.sounds[byPath[sound.path]].line));
        }
        Options options;
        ReadSoundOptions(reader, head, sound, options);
        if (!options.copyOf.empty()) {
            auto it = byPath.find(options.copyOf);
            if (it == byPath.end()) {
                reader.Fail("copy=" + options.copyOf + " names no sound defined above");
            } else if (sections.size() > 1) {
                reader.Fail("a copy takes no layers of its own");
            } else {
                const Sound& original = result.sounds[it->second];
                std::string path = sound.path;
                // This replaces everything in sound, so the path is saved beforehand and the line
                // set again afterwards. The layers come with their seeds, which makes the copy's
                // noise identical to the original's.
                sound = original;
                sound.path = path;
                sound.line = lineNumber;
            }
        } else if (sections.size() < 2) {
            reader.Fail("no layers: add '| sine freq=440 dur=0.2' or similar");
        }
        if (options.copyOf.empty()) {
            for (size_t s = 1; s < sections.size(); ++s) {
                Layer layer;
                // Noise differs per layer and per sound, yet is the same on every run.
                layer.seed = Fnv1a(sound.path) + s;
                // The default seed is already in place here, so a seed= in the text overrides it.
                ReadLayer(reader, sections[s], layer);
                sound.layers.push_back(std::move(layer));
            }
        }
        // A faulty sound is not registered either, so a later copy= of it is reported as well.
        if (reader.Failed()) continue;
        byPath[sound.path] = result.sounds.size();
        result.sounds.push_back(std::move(sound));
    }
    return result;
}

}  // namespace sfxgen
