// SoundList: the parameter file sfxgen reads (content/sounds.txt): one sound
// per line, its output path, sound options, then "|"-separated layers of
// oscillators or noise with envelopes, sweeps and note sequences. Parsing
// only; Synth turns a Sound into samples. The format is described at the top
// of content/sounds.txt.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace sfxgen {

constexpr int kSampleRate = 44100;

enum class Wave { Sine, Triangle, Square, Saw, Noise };

// One step of a sequence: the pitches sounding together (none: a rest) and its
// length in beats.
struct Note {
    std::vector<double> frequencies;
    double beats = 1.0;
};

struct Layer {
    Wave wave = Wave::Sine;
    double at = 0.0;                // start, seconds from the sound's start
    double duration = 0.2;          // one tone; in a sequence each note lasts beats * beat * gate
    double frequency = 0.0;         // Hz
    double sweepTo = 0.0;           // Hz at the tone's end (0: no sweep); the sweep is exponential
    double attack = 0.005;          // raised-cosine rise, seconds
    double release = 0.02;          // raised-cosine fall at the tone's end, seconds
    double decay = 0.0;             // exponential decay time constant, seconds (0: none)
    double volume = 1.0;            // relative; the sound is normalized afterwards
    double duty = 0.5;              // square waves
    double vibratoRate = 0.0;       // Hz
    double vibratoDepth = 0.0;      // semitones
    double lowPass = 0.0;           // Hz, 0: off
    double highPass = 0.0;          // Hz, 0: off
    double detune = 0.0;            // cents of a second, detuned oscillator (0: none)
    std::vector<double> harmonics;  // sine: amplitudes of harmonics 1, 2, 3...
    std::vector<Note> notes;        // a sequence instead of one tone
    double beat = 0.0;              // seconds per beat in a sequence
    double gate = 0.9;              // share of a note's beats that sounds
    int repeat = 1;                 // times the sequence plays
    uint64_t seed = 0;              // noise
};

struct Sound {
    std::string path;  // relative to the output folder; ends in .wav or .mp3
    int line = 0;
    double peak = 0.5;    // normalized peak, 0..1 of full scale
    double length = 0.0;  // seconds; 0: until the last layer ends (and its echo dies away)
    double fade = 0.004;  // edge fade against clicks, seconds (not for loops)
    bool loop = false;    // tails wrap round to the start so the file loops seamlessly
    double echoDelay = 0.0;
    double echoFeedback = 0.0;
    int bitrate = 128;  // kbps, MP3 only
    std::vector<Layer> layers;

    int64_t SampleCount() const;
    double Seconds() const { return double(SampleCount()) / kSampleRate; }
};

struct ParseResult {
    std::vector<Sound> sounds;
    std::vector<std::string> errors;  // "file:line: what is wrong"
};

ParseResult ParseSoundList(std::string_view text, std::string_view fileName);

// "A4" -> 440, "C#5", "Eb3"; 0 when it is not a note name.
double NoteFrequency(std::string_view name);

}  // namespace sfxgen
