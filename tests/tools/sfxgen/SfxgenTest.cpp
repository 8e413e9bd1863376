// sfxgen, run as the build runs it: the game's sounds exist, decode to the
// length the parameter file gives, and sound clean; faults in the file are
// reported by line; tones have the pitch they ask for; runs are repeatable.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "engine/audio/AudioClip.h"
#include "engine/core/Log.h"

namespace fs = std::filesystem;
using engine::AudioClip;
using engine::AudioFormat;

namespace {

const std::string kSfxgen = std::string(MUSTER_BUILD_DIR) + "/sfxgen";
const std::string kSounds = std::string(MUSTER_SOURCE_DIR) + "/content/sounds.txt";
// Where the build has put the rendered sounds. The tests compare these files with the parameter
// file and do not render them again.
const fs::path kBuiltin = fs::path(MUSTER_BUILD_DIR) / "builtin";

// A missing file gives an empty vector rather than an error, so a caller has to check for
// emptiness where that matters.
std::vector<uint8_t> ReadBytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::string ReadText(const fs::path& path) {
    std::vector<uint8_t> b = ReadBytes(path);
    return {b.begin(), b.end()};
}

// The samples of a 16-bit mono WAV.
std::vector<int16_t> Pcm16(const std::vector<uint8_t>& wav) {
    // Starts behind the 12-byte RIFF header and walks the chunks, each with a 4-byte name and a
    // 4-byte little-endian size. Searching for "data" instead of assuming a fixed offset allows
    // other chunks before it.
    for (size_t at = 12; at + 8 <= wav.size();) {
        const uint32_t size =
            wav[at + 4] | (wav[at + 5] << 8) | (wav[at + 6] << 16) | (uint32_t(wav[at + 7]) << 24);
        if (std::string(wav.begin() + long(at), wav.begin() + long(at) + 4) == "data") {
            std::vector<int16_t> pcm(size / 2);
            for (size_t i = 0; i < pcm.size(); ++i) {
                // Joins the low and the high byte; the conversion to int16_t restores the sign, so
                // the bytes FF FF become 65535 and then -1.
                pcm[i] = int16_t(wav[at + 8 + 2 * i] | (wav[at + 9 + 2 * i] << 8));
            }
            return pcm;
        }
        // Chunks are padded to an even length: one with 5 bytes of content takes 8 + 5 + 1 = 14
        // bytes.
        at += 8 + size + (size & 1);
    }
    return {};
}

// One line of the tool's --list output. Its length in seconds is not kept, since the tests compare
// sample counts.
struct Listed {
    std::string path;
    int64_t samples = 0;
    bool loop = false;
};

class Sfxgen : public ::testing::Test {
  protected:
    void SetUp() override {
        // Test name and process id together keep parallel runs apart. Both are free of spaces,
        // which matters because Sfx() puts the paths into the command unquoted.
        dir = fs::temp_directory_path() /
              ("sfxgen-" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) +
               "-" + std::to_string(getpid()));
        fs::create_directories(dir);
    }
    void TearDown() override { fs::remove_all(dir); }

    struct Run {
        int exitCode = -1;
        std::string out, err;
    };
    // Runs sfxgen through the shell with both streams sent to files in dir. The next call
    // overwrites those files, so their contents are returned as strings. Arguments are not quoted,
    // so they must hold no spaces inside a path.
    Run Sfx(const std::string& args) {
        const std::string command =
            kSfxgen + " " + args + " >" + (dir / "out.txt").string() + " 2>" + (dir / "err.txt").string();
        const int status = std::system(command.c_str());
        return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, ReadText(dir / "out.txt"),
                ReadText(dir / "err.txt")};
    }

    fs::path WriteSounds(const std::string& text) {
        const fs::path file = dir / "sounds.txt";
        // The temporary stream is closed at the end of this statement, so the file is complete
        // when the tool opens it. A second call replaces the text of the first.
        std::ofstream(file, std::ios::binary) << text;
        return file;
    }

    std::vector<Listed> List(const fs::path& file) {
        Run run = Sfx("--list " + file.string());
        EXPECT_EQ(run.exitCode, 0) << run.err;
        std::vector<Listed> sounds;
        std::istringstream lines(run.out);
        for (std::string line; std::getline(lines, line);) {
            std::istringstream words(line);
            Listed l;
            double seconds = 0.0;
            std::string flag;
            // The seconds are read only to reach the flag behind them. On a line without a flag
            // the string stays empty and loop becomes false.
            words >> l.path >> l.samples >> seconds >> flag;
            l.loop = flag == "loop";
            sounds.push_back(l);
        }
        return sounds;
    }

    // Renders one sound from `line` and returns its samples.
    std::vector<int16_t> Render(const std::string& line) {
        // The line must name its sound "t.wav", as that is the file read back below. A later call
        // renders to the same path, so each result is returned as a copy in memory.
        Run run = Sfx(WriteSounds(line + "\n").string() + " " + (dir / "out").string());
        EXPECT_EQ(run.exitCode, 0) << run.err;
        return Pcm16(ReadBytes(dir / "out" / "t.wav"));
    }

    fs::path dir;
};

// Rising zero crossings per second between two times.
double MeasuredFrequency(const std::vector<int16_t>& pcm, double from, double to) {
    // Times become sample numbers at 44100 per second, and the end is cut to the length of the
    // sound.
    const size_t a = size_t(from * 44100), b = std::min(pcm.size(), size_t(to * 44100));
    int crossings = 0;
    // Only a step from below zero to zero or above counts, so a plain wave gives one crossing per
    // cycle: 440 Hz between 0.1 s and 0.9 s gives about 352, and 352 / 0.8 = 440.
    for (size_t i = a + 1; i < b; ++i) crossings += pcm[i - 1] < 0 && pcm[i] >= 0 ? 1 : 0;
    return crossings / (to - from);
}

}  // namespace

TEST_F(Sfxgen, EverySoundTheGamePlaysIsBuiltCleanAndAsLongAsListed) {
    const std::vector<Listed> listed = List(kSounds);
    std::map<std::string, Listed> byPath;
    for (const Listed& l : listed) byPath[l.path] = l;

    const char* required[] = {
        "Audio/click.wav",    "Audio/recruit.wav",      "Audio/pickup.wav",  "Audio/letdown.wav",
        "Audio/compound.wav", "Audio/new_compound.wav", "Audio/cut_to.wav",  "Audio/start.wav",
        "Audio/win.wav",      "Audio/lose.wav",         "Audio/goldfly.wav", "Audio/Music/Music.mp3",
        "Audio/coin.wav",     "Audio/drop.wav",         "Audio/merge.wav",   "Audio/sword.wav",
        "Audio/bow.wav",      "Audio/hit.wav",          "Audio/die.wav",     "Audio/wheel.wav",
        "Audio/reward.wav",
    };
    for (const char* path : required) EXPECT_TRUE(byPath.contains(path)) << path << " is not in sounds.txt";

    for (const Listed& l : listed) {
        SCOPED_TRACE(l.path);
        std::vector<uint8_t> bytes = ReadBytes(kBuiltin / l.path);
        ASSERT_FALSE(bytes.empty()) << "not built";
        engine::LogCapture log;
        // Load gets a copy of the bytes because the WAV check further down reads them again.
        std::shared_ptr<AudioClip> clip = AudioClip::Load(std::vector<uint8_t>(bytes), l.path);
        ASSERT_NE(clip, nullptr);
        EXPECT_EQ(clip->Frequency(), 44100);
        EXPECT_EQ(clip->Channels(), 1);
        // Sample-exact for MP3 too: the encoder's tag carries its delay and padding.
        EXPECT_EQ(clip->Samples(), l.samples);
        // The level and edge checks need raw samples, and Pcm16 can find those only in a WAV.
        if (clip->Format() == AudioFormat::Mp3) continue;

        const std::vector<int16_t> pcm = Pcm16(bytes);
        ASSERT_EQ(int64_t(pcm.size()), l.samples);
        int peak = 0;
        double sum = 0.0;
        for (int16_t s : pcm) {
            peak = std::max(peak, std::abs(int(s)));
            sum += s;
        }
        // The loudest sample has to lie between about 6553 and 26214 of 32767.
        EXPECT_GT(peak, 0.2 * 32767) << "too quiet";
        EXPECT_LT(peak, 0.8 * 32767) << "too loud: leave the mix headroom";
        // The mean of a wave centred on zero is near 0; up to about 164 either way is accepted.
        EXPECT_LT(std::abs(sum / double(pcm.size())), 0.005 * 32767) << "DC offset";
        if (l.loop) {
            // The end runs into the start like any two neighbouring samples.
            int steepest = 0;
            for (size_t i = 1; i < pcm.size(); ++i)
                steepest = std::max(steepest, std::abs(pcm[i] - pcm[i - 1]));
            EXPECT_LE(std::abs(pcm.front() - pcm.back()), steepest);
        } else {
            // A sound that does not loop has to begin and end near silence, since a jump from or
            // to zero is heard as a click. 100 is about 0.3 percent of full scale.
            EXPECT_LT(std::abs(int(pcm.front())), 100) << "starts with a click";
            EXPECT_LT(std::abs(int(pcm.back())), 100) << "ends with a click";
        }
    }
}

TEST_F(Sfxgen, ReportsFaultsWithTheirLineAndWritesNothing) {
    struct Case {
        const char* line;
        const char* message;
    };
    const Case cases[] = {
        {"Audio/b.ogg | sine freq=440", "must end in .wav or .mp3"},
        {"Audio/b.wav", "no layers"},
        {"Audio/b.wav | hum freq=440", "unknown wave 'hum'"},
        {"Audio/b.wav | sine frq=440", "unknown layer parameter 'frq'"},
        {"Audio/b.wav | sine freq=abc", "bad pitch 'abc'"},
        {"Audio/b.wav | sine freq=H4", "bad pitch 'H4'"},
        {"Audio/b.wav | sine freq=440 dur=-1", "dur=-1 is out of range"},
        {"Audio/b.wav | sine freq=440 freq=220", "'freq' given twice"},
        {"Audio/b.wav | sine dur=0.1", "needs freq= or notes="},
        {"Audio/b.wav | sine notes=C5:1", "notes need beat="},
        {"Audio/b.wav | sine notes=C5 beat=0.1", "needs a length in beats"},
        {"Audio/b.wav | sine notes=X5:1 beat=0.1", "bad note 'X5'"},
        {"Audio/b.wav | sine freq=440 |", "empty layer"},
        {"Audio/b.wav peak=2 | sine freq=440", "peak=2 is out of range"},
        {"Audio/b.wav volume=1 | sine freq=440", "unknown sound option 'volume'"},
        {"Audio/b.wav copy=Audio/none.wav", "names no sound defined above"},
        {"Audio/a.wav | sine freq=220", "'Audio/a.wav' is already defined on line 1"},
        {"Audio/b.wav | sine freq=440 vol=0", "renders silent"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        const fs::path file =
            WriteSounds(std::string("Audio/a.wav | sine freq=440 dur=0.1\n") + c.line + "\n");
        const fs::path out = dir / "out";
        // Removes the output of the previous case, so that a file found below can only come from
        // this run.
        fs::remove_all(out);
        Run run = Sfx(file.string() + " " + out.string());
        EXPECT_EQ(run.exitCode, 1);
        EXPECT_NE(run.err.find("sounds.txt:2: "), std::string::npos) << run.err;
        EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
        EXPECT_FALSE(fs::exists(out / "Audio" / "a.wav")) << "wrote despite the fault";
    }
}

TEST_F(Sfxgen, TonesHaveThePitchTheyAskFor) {
    struct Case {
        const char* layer;
        double from, to;  // seconds measured
        double hz;
    };
    // An exponential sweep from 200 to 800 Hz averages 200 * 4^t over each window.
    const double sweepStart = 200.0 * (std::pow(4.0, 0.1) - 1.0) / (0.1 * std::log(4.0));
    // The windows for steady tones leave out the first and last tenth of a second, away from the
    // attack and release. In the notes case E5 fills the first beat of 0.5 s, so the window from
    // 0.55 s hears only A4.
    const Case cases[] = {
        {"sine freq=440", 0.1, 0.9, 440.0},
        {"sine freq=A5", 0.1, 0.9, 880.0},
        {"triangle freq=C4", 0.1, 0.9, 261.63},
        {"square freq=1000 duty=0.5", 0.1, 0.9, 1000.0},
        {"saw freq=300", 0.1, 0.9, 300.0},
        {"sine freq=440 detune=20", 0.1, 0.9, 440.0},
        {"sine notes=E5:1,A4:1 beat=0.5 gate=1", 0.55, 0.95, 440.0},
        {"sine freq=200 to=800", 0.0, 0.1, sweepStart},
        {"sine freq=200 to=800", 0.9, 1.0, sweepStart * std::pow(4.0, 0.9)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.layer);
        const std::vector<int16_t> pcm =
            Render(std::string("t.wav | ") + c.layer + " dur=1 attack=0.001 release=0.001");
        ASSERT_EQ(pcm.size(), 44100u);
        // Allows 2 percent plus one miscounted crossing. For 440 Hz over 0.8 s that is 8.8 + 1.25,
        // about 10 Hz; a window of 0.1 s already allows 10 Hz for the crossing alone.
        EXPECT_NEAR(MeasuredFrequency(pcm, c.from, c.to), c.hz, c.hz * 0.02 + 1.0 / (c.to - c.from));
    }
}

TEST_F(Sfxgen, LoopTailsWrapRoundAndOtherSoundsFadeAtTheirEdges) {
    // A tone from 0.5 s to 1.5 s in a sound one second long: a loop carries its
    // second half over to the start, a plain sound fades it out at the end.
    const std::string tone = " | sine freq=220 at=0.5 dur=1 attack=0.01 decay=0.8";
    const std::vector<int16_t> loop = Render("t.wav length=1 loop=1" + tone);
    const std::vector<int16_t> plain = Render("t.wav length=1" + tone);
    ASSERT_EQ(loop.size(), 44100u);
    ASSERT_EQ(plain.size(), 44100u);

    auto loudest = [](const std::vector<int16_t>& pcm, size_t from, size_t to) {
        int peak = 0;
        for (size_t i = from; i < to; ++i) peak = std::max(peak, std::abs(int(pcm[i])));
        return peak;
    };
    // 20000 samples are about 0.45 s, and the tone starts at 0.5 s, sample 22050. Whatever sounds
    // here in the loop must be the tail carried over, while the plain sound has to be exactly
    // zero.
    EXPECT_GT(loudest(loop, 0, 20000), 1000) << "the tail did not wrap round";
    EXPECT_EQ(loudest(plain, 0, 20000), 0);

    int steepest = 0;
    for (size_t i = 1; i < loop.size(); ++i) steepest = std::max(steepest, std::abs(loop[i] - loop[i - 1]));
    // The step across the seam may be no larger than the largest step inside the sound, otherwise
    // each repeat would click.
    EXPECT_LE(std::abs(loop.front() - loop.back()), steepest);
    // The tone would go on until 1.5 s, so it is the fade at the cut that has to bring the last
    // sample down.
    EXPECT_LT(std::abs(int(plain.back())), 100);
}

TEST_F(Sfxgen, RendersTheSameBytesEveryRun) {
    // Noise is included because a generator seeded differently in each run would show there, and
    // the MP3 brings the encoder's output into the comparison.
    const fs::path file = WriteSounds(
        "Audio/n.wav | noise freq=3000 dur=0.3 | sine freq=440 dur=0.3\n"
        "Audio/c.wav copy=Audio/n.wav\n"
        "Audio/m.mp3 | triangle notes=C4:1,E4:1 beat=0.25\n");
    ASSERT_EQ(Sfx(file.string() + " " + (dir / "a").string()).exitCode, 0);
    ASSERT_EQ(Sfx(file.string() + " " + (dir / "b").string()).exitCode, 0);
    for (const char* path : {"Audio/n.wav", "Audio/m.mp3"}) {
        SCOPED_TRACE(path);
        const std::vector<uint8_t> first = ReadBytes(dir / "a" / path);
        // Two missing files would both read as empty and compare equal, so the first must be shown
        // to hold data.
        ASSERT_FALSE(first.empty());
        EXPECT_EQ(first, ReadBytes(dir / "b" / path));
    }
    // A copy has to match its source byte for byte. The loop above has already shown that n.wav is
    // not empty.
    EXPECT_EQ(ReadBytes(dir / "a" / "Audio/c.wav"), ReadBytes(dir / "a" / "Audio/n.wav"));
}
