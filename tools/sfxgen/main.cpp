// sfxgen: synthesizes the game's sounds from the parameter file
// (content/sounds.txt) into 16-bit mono 44.1 kHz WAV files, and MP3 for the
// music, so the repository keeps text it can rebuild rather than recordings.
//   sfxgen SOUNDS OUTDIR [PATH...]   writes every sound (or only PATHs) under OUTDIR
//   sfxgen --list SOUNDS             prints "path samples seconds [loop]" per sound
// A fault in the file is reported as "file:line: what" and nothing is written.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "SoundFile.h"
#include "SoundList.h"
#include "Synth.h"

namespace {

int Usage() {
    std::fprintf(stderr,
                 "usage: sfxgen SOUNDS OUTDIR [PATH...]\n"
                 "       sfxgen --list SOUNDS\n");
    return 2;
}

bool ReadSounds(const std::filesystem::path& file, std::vector<sfxgen::Sound>& sounds) {
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "sfxgen: cannot read %s\n", file.string().c_str());
        return false;
    }
    std::stringstream text;
    text << in.rdbuf();
    sfxgen::ParseResult parsed = sfxgen::ParseSoundList(text.str(), file.filename().string());
    for (const std::string& e : parsed.errors) std::fprintf(stderr, "%s\n", e.c_str());
    sounds = std::move(parsed.sounds);
    return parsed.errors.empty();
}

bool EndsWith(const std::string& s, const std::string& suffix) {
    return s.size() >= suffix.size() && s.compare(s.size() - suffix.size(), suffix.size(), suffix) == 0;
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    if (args.size() == 2 && args[0] == "--list") {
        std::vector<sfxgen::Sound> sounds;
        if (!ReadSounds(args[1], sounds)) return 1;
        for (const sfxgen::Sound& s : sounds) {
            std::printf("%s %lld %.6f%s\n", s.path.c_str(), static_cast<long long>(s.SampleCount()),
                        s.Seconds(), s.loop ? " loop" : "");
        }
        return 0;
    }
    if (args.size() < 2 || args[0].starts_with("--")) return Usage();

    std::vector<sfxgen::Sound> sounds;
    if (!ReadSounds(args[0], sounds)) return 1;
    const std::filesystem::path outDir = args[1];
    std::set<std::string> only(args.begin() + 2, args.end());
    for (const std::string& path : only) {
        bool known = false;
        for (const sfxgen::Sound& s : sounds) known = known || s.path == path;
        if (!known) {
            std::fprintf(stderr, "sfxgen: no sound %s in %s\n", path.c_str(), args[0].c_str());
            return 1;
        }
    }

    // Everything is rendered before anything is written: a fault leaves the old files.
    std::vector<std::pair<std::filesystem::path, std::vector<uint8_t>>> files;
    for (const sfxgen::Sound& sound : sounds) {
        if (!only.empty() && !only.contains(sound.path)) continue;
        const std::vector<int16_t> pcm = sfxgen::ToPcm16(sfxgen::Render(sound));
        bool silent = true;
        for (int16_t s : pcm) silent = silent && s == 0;
        if (silent) {
            std::fprintf(stderr, "%s:%d: %s renders silent\n", args[0].c_str(), sound.line,
                         sound.path.c_str());
            return 1;
        }
        std::string error;
        std::vector<uint8_t> bytes = EndsWith(sound.path, ".mp3")
                                         ? sfxgen::EncodeMp3(pcm, sfxgen::kSampleRate, sound.bitrate, &error)
                                         : sfxgen::EncodeWav(pcm, sfxgen::kSampleRate);
        if (bytes.empty()) {
            std::fprintf(stderr, "sfxgen: %s: %s\n", sound.path.c_str(), error.c_str());
            return 1;
        }
        files.emplace_back(outDir / sound.path, std::move(bytes));
    }
    for (const auto& [path, bytes] : files) {
        std::string error;
        if (!sfxgen::WriteFileAtomically(path, bytes, &error)) {
            std::fprintf(stderr, "sfxgen: %s\n", error.c_str());
            return 1;
        }
    }
    const size_t written = files.size();
    std::printf("sfxgen: wrote %zu sounds under %s\n", written, outDir.string().c_str());
    return 0;
}
