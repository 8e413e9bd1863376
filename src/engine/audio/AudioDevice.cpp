/*
 * Supplies what back ends share: voice ids from one process-wide counter and volumes forced into
 * range.
 */
#include "engine/audio/AudioDevice.h"

#include <algorithm>
#include <atomic>
#include <cmath>

namespace engine {

VoiceId AudioDevice::NewVoiceId() {
    static std::atomic<VoiceId> next{1};
    return next.fetch_add(1, std::memory_order_relaxed);
}

float AudioDevice::ClampVolume(float volume) {
    // std::clamp would let NaN through.
    if (std::isnan(volume)) return 0.0f;
    return std::clamp(volume, 0.0f, 1.0f);
}

}  // namespace engine
