/*
 * Renders a Sound by adding the tones of its layers into one buffer and then treating the whole
 * mix. Each layer is played by RenderLayer, as a single tone or note by note, through RenderTone
 * and MixIn. The buffer may grow past the sound's length; Render folds the excess into the start
 * of a loop and cuts it off otherwise. The order of the last steps matters: echo, fold or cut, DC
 * removal, then the gain, so that the peak is measured on the finished shape.
 */
#include "Synth.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace sfxgen {
namespace {

constexpr double kTwoPi = 2.0 * std::numbers::pi;

class Random {
  public:
    // A zero state would stay zero through all the shifts and give a constant, so a seed of 0 is
    // swapped for a fixed non-zero one.
    explicit Random(uint64_t seed) : state(seed ? seed : 0x9E3779B97F4A7C15ull) {}
    // Uniform in -1..1.
    double Next() {
        state ^= state >> 12;
        state ^= state << 25;
        state ^= state >> 27;
        const uint64_t r = state * 0x2545F4914F6CDD1Dull;
        // The top 53 bits divided by 2^52 lie from 0 to just under 2, so the result can reach -1
        // but not 1.
        return double(r >> 11) / double(1ull << 52) - 1.0;
    }

  private:
    uint64_t state;
};

// Band-limited edges for square and saw: without them high notes buzz.
double PolyBlep(double t, double dt) {
    // t is the phase from 0 to 1 and dt its step per sample. The correction acts only within one
    // step of the wrap: it climbs from 0 to 1 before it and from -1 to 0 after it, and callers add
    // or subtract it to round off a jump.
    if (t < dt) {
        t /= dt;
        return t + t - t * t - 1.0;
    }
    if (t > 1.0 - dt) {
        t = (t - 1.0) / dt;
        return t * t + t + t + 1.0;
    }
    return 0.0;
}

double Oscillator(const Layer& l, double phase, double dt, double frequency) {
    switch (l.wave) {
        case Wave::Sine: {
            if (l.harmonics.empty()) return std::sin(kTwoPi * phase);
            double sum = 0.0, weight = 0.0;
            for (size_t k = 0; k < l.harmonics.size(); ++k) {
                // Harmonics at or above half the sample rate would fold back as false tones. At
                // 8000 Hz the third, 24000 Hz, is dropped; weight counts only those played, so the
                // level does not sink.
                if (frequency * double(k + 1) >= kSampleRate / 2.0) break;
                sum += l.harmonics[k] * std::sin(kTwoPi * phase * double(k + 1));
                weight += l.harmonics[k];
            }
            return weight > 0.0 ? sum / weight : 0.0;
        }
        case Wave::Triangle:
            return 4.0 * std::abs(phase - 0.5) - 1.0;
        case Wave::Saw:
            return 2.0 * phase - 1.0 - PolyBlep(phase, dt);
        case Wave::Square: {
            double v = phase < l.duty ? 1.0 : -1.0;
            v += PolyBlep(phase, dt);
            // Shifting the phase by the duty puts the falling edge at 0, where PolyBlep expects a
            // jump.
            v -= PolyBlep(std::fmod(phase + 1.0 - l.duty, 1.0), dt);
            // With duty 0.25 the mean is -0.5, so the wave swings between 1.5 and -0.5. Values
            // above 1 do no harm here, as Render scales the mix later.
            return v - (2.0 * l.duty - 1.0);  // a narrow pulse is not centred on zero
        }
        case Wave::Noise:
            return 0.0;
    }
    return 0.0;
}

// Raised cosine from 0 to 1 over `length`: smooth at both ends, so no click.
double Ramp(double t, double length) {
    // A length of zero means no ramp, and testing it first also avoids dividing by it.
    if (length <= 0.0 || t >= length) return 1.0;
    if (t <= 0.0) return 0.0;
    return 0.5 - 0.5 * std::cos(std::numbers::pi * t / length);
}

// The share of the gap to its input that a low-pass closes per sample: about 0.13 for a cutoff of
// 1000 Hz.
double OnePoleCoefficient(double cutoff) {
    return 1.0 - std::exp(-kTwoPi * cutoff / kSampleRate);
}

// One tone of a layer: `duration` seconds from f0 (sweeping to f1 when set).
std::vector<float> RenderTone(const Layer& l, double duration, double f0, double f1, Random& random) {
    const size_t n = size_t(std::max<int64_t>(1, std::llround(duration * kSampleRate)));
    std::vector<float> out(n);
    const int oscillators = l.detune > 0.0 ? 2 : 1;
    // Each oscillator moves by half the detune, hence 2400 and not 1200 cents to the octave:
    // detune=10 gives 5 cents down and 5 up.
    const double spread[2] = {std::pow(2.0, -l.detune / 2400.0), std::pow(2.0, l.detune / 2400.0)};
    double phase[2] = {0.0, 0.37};
    double pitchLow = 0.0, low1 = 0.0, low2 = 0.0, high = 0.0;  // filter states
    // Attack gets at most half the tone and release what is left, so the two never overlap. A tone
    // of 0.02 s with longer settings rises for 0.01 s and falls for 0.01 s.
    const double attack = std::min(l.attack, duration / 2.0);
    const double release = std::min(l.release, duration - attack);

    for (size_t i = 0; i < n; ++i) {
        const double t = double(i) / kSampleRate;
        double f = f0;
        // Equal times give equal ratios: a sweep from 200 to 800 Hz passes 400 Hz halfway.
        if (f1 > 0.0 && f0 > 0.0) f = f0 * std::pow(f1 / f0, t / duration);
        if (l.vibratoRate > 0.0)
            f *= std::pow(2.0, l.vibratoDepth / 12.0 * std::sin(kTwoPi * l.vibratoRate * t));

        double v = 0.0;
        if (l.wave == Wave::Noise) {
            v = random.Next();
            if (f > 0.0) {  // noise with a pitch: the pitch is a sweeping low-pass
                pitchLow += OnePoleCoefficient(f) * (v - pitchLow);
                v = pitchLow;
            }
        } else {
            for (int k = 0; k < oscillators; ++k) {
                const double dt = f * (oscillators == 2 ? spread[k] : 1.0) / kSampleRate;
                v += Oscillator(l, phase[k], dt, f);
                // The phase is summed step by step rather than computed from t, so the wave stays
                // continuous while sweep or vibrato changes the pitch.
                phase[k] += dt;
                phase[k] -= std::floor(phase[k]);
            }
            v /= oscillators;
        }
        if (l.lowPass > 0.0) {  // two poles: one alone leaves square waves buzzing
            const double a = OnePoleCoefficient(l.lowPass);
            low1 += a * (v - low1);
            low2 += a * (low1 - low2);
            v = low2;
        }
        if (l.highPass > 0.0) {
            // The high-pass is the signal minus its own low-passed copy.
            high += OnePoleCoefficient(l.highPass) * (v - high);
            v -= high;
        }
        double envelope = Ramp(t, attack) * Ramp(duration - t, release);
        if (l.decay > 0.0) envelope *= std::exp(-t / l.decay);
        out[i] = float(v * envelope * l.volume);
    }
    return out;
}

void MixIn(std::vector<float>& mix, const std::vector<float>& tone, double at) {
    const size_t start = size_t(std::llround(at * kSampleRate));
    if (mix.size() < start + tone.size()) mix.resize(start + tone.size());
    for (size_t i = 0; i < tone.size(); ++i) mix[start + i] += tone[i];
}

void RenderLayer(const Layer& l, std::vector<float>& mix) {
    // One generator serves the whole layer, so successive noise notes differ from each other.
    Random random(l.seed);
    if (l.notes.empty()) {
        MixIn(mix, RenderTone(l, l.duration, l.frequency, l.sweepTo, random), l.at);
        return;
    }
    double beats = 0.0;
    for (int r = 0; r < l.repeat; ++r) {
        for (const Note& note : l.notes) {
            const double start = l.at + beats * l.beat;
            // The gate shortens only the sounding part; the next start still comes from the full
            // beats.
            const double duration = note.beats * l.beat * l.gate;
            for (double f : note.frequencies) {
                // A chord's notes share the layer's volume.
                Layer voice = l;
                // Dividing by the square root keeps chords about as loud as single notes: four
                // notes get half the volume each.
                voice.volume = l.volume / std::sqrt(double(note.frequencies.size()));
                MixIn(mix, RenderTone(voice, duration, f, 0.0, random), start);
            }
            beats += note.beats;
        }
    }
}

// Feedback echo: y[n] = x[n] + feedback * y[n - delay].
void Echo(std::vector<float>& mix, double delay, double feedback, size_t tail) {
    const size_t d = size_t(std::llround(delay * kSampleRate));
    mix.resize(mix.size() + tail);
    // Going upwards in place, mix[i - d] already holds its own echo, which is what makes the
    // repeats feed back.
    for (size_t i = d; i < mix.size(); ++i) mix[i] += float(feedback * mix[i - d]);
}

// Removes any DC offset (a first-order high-pass near 3 Hz).
void BlockDc(std::vector<float>& samples, bool loop) {
    double x1 = 0.0, y1 = 0.0;
    const double r = 0.9995;
    // A loop runs once to settle the filter, so its end meets its start.
    for (int pass = loop ? 0 : 1; pass < 2; ++pass) {
        for (float& s : samples) {
            const double y = s - x1 + r * y1;
            // Keeps the unfiltered sample, so it must come before s is overwritten.
            x1 = s;
            y1 = y;
            if (pass == 1) s = float(y);
        }
    }
}

}  // namespace

std::vector<float> Render(const Sound& sound) {
    const size_t length = size_t(sound.SampleCount());
    std::vector<float> mix(length, 0.0f);
    for (const Layer& layer : sound.layers) RenderLayer(layer, mix);
    if (sound.echoDelay > 0.0 && sound.echoFeedback > 0.0) {
        // A loop needs room for the echo down to a thousandth: at feedback 0.5 and 0.25 s that is
        // 10 repeats, or 110250 samples. Without a loop the echo stays within the length.
        const size_t tail = sound.loop ? size_t(std::ceil(std::log(0.001) / std::log(sound.echoFeedback)) *
                                                sound.echoDelay * kSampleRate)
                                       : 0;
        Echo(mix, sound.echoDelay, sound.echoFeedback, tail);
    }
    if (sound.loop) {
        // Whatever rings past the end sounds at the start of the next round.
        for (size_t i = length; i < mix.size(); ++i) mix[i % length] += mix[i];
    }
    mix.resize(length);
    BlockDc(mix, sound.loop);

    float peak = 0.0f;
    for (float s : mix) peak = std::max(peak, std::abs(s));
    if (peak > 0.0f) {
        const float gain = float(sound.peak) / peak;
        for (float& s : mix) s *= gain;
    }
    if (!sound.loop) {
        // At most half the sound, so the fades at both ends do not overlap.
        const double fade = std::min(sound.fade, double(length) / kSampleRate / 2.0);
        for (size_t i = 0; i < length; ++i) {
            const double t = double(i) / kSampleRate;
            const double fromEnd = double(length - 1 - i) / kSampleRate;
            mix[i] *= float(Ramp(t, fade) * Ramp(fromEnd, fade));
        }
    }
    return mix;
}

std::vector<int16_t> ToPcm16(const std::vector<float>& samples) {
    std::vector<int16_t> pcm(samples.size());
    for (size_t i = 0; i < samples.size(); ++i) {
        // Clamping first keeps the rounded value within int16_t. Full scale is 32767 both ways, so
        // -1 becomes -32767.
        const double v = std::clamp(double(samples[i]), -1.0, 1.0) * 32767.0;
        pcm[i] = int16_t(std::lround(v));
    }
    return pcm;
}

}  // namespace sfxgen
