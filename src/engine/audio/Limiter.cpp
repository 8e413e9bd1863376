#include "engine/audio/Limiter.h"

#include <algorithm>
#include <cmath>

namespace engine {

Limiter::Limiter(int sampleRate, float ceilingValue, float releaseSeconds)
    : ceiling(std::clamp(ceilingValue, 0.01f, 0.999f)) {
    const float frames = std::max(1.0f, float(std::max(sampleRate, 1)) * std::max(releaseSeconds, 0.001f));
    release = 1.0f - std::exp(-1.0f / frames);
}

void Limiter::Process(float* samples, std::size_t frames, int channels) {
    if (samples == nullptr || channels <= 0) return;
    for (std::size_t f = 0; f < frames; ++f) {
        float* frame = samples + f * std::size_t(channels);
        float peak = 0.0f;
        for (int c = 0; c < channels; ++c) {
            if (!std::isfinite(frame[c])) frame[c] = 0.0f;
            peak = std::max(peak, std::fabs(frame[c]));
        }
        // Recover first, then never let this frame over the ceiling: no overshoot on an attack.
        gain += (1.0f - gain) * release;
        if (gain > 0.99999f) gain = 1.0f;
        if (peak * gain > ceiling) gain = ceiling / peak;
        if (gain == 1.0f) continue;  // below the ceiling the mix passes untouched
        for (int c = 0; c < channels; ++c) frame[c] = std::clamp(frame[c] * gain, -ceiling, ceiling);
    }
}

}  // namespace engine
