// Limiter: keeps a float mix below full scale. Every voice sounding at once adds up: thirty fighters
// striking together reach several times full scale, which the sound card would hard-clip (crackle).
// The gain drops at once to what the loudest sample of a frame needs and recovers smoothly.
// Not a compressor for taste: below the ceiling the mix passes untouched.
#pragma once

#include <cstddef>

namespace engine {

class Limiter {
  public:
    // ceiling: the largest magnitude let through (below 1); releaseSeconds: how quickly the gain
    // returns towards 1 once the mix is quiet again.
    explicit Limiter(int sampleRate = 44100, float ceiling = 0.89f, float releaseSeconds = 0.15f);

    // Interleaved frames of `channels` samples, in place. NaN and infinities become silence.
    void Process(float* samples, std::size_t frames, int channels);

    float Gain() const { return gain; }
    float Ceiling() const { return ceiling; }
    void Reset() { gain = 1.0f; }

  private:
    float ceiling;
    float release;  // share of the distance to 1 recovered per frame
    float gain = 1.0f;
};

}  // namespace engine
