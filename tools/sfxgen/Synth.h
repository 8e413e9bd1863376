// Synth: renders a Sound from the parameter file into mono samples at
// 44.1 kHz: oscillators and noise with envelopes, sweeps, vibrato, filters and
// an echo, then DC removal, peak normalization and edge fades (or, for a loop,
// tails wrapped round to the start). Deterministic: the same Sound gives the
// same samples on every run.
#pragma once

#include <vector>

#include "SoundList.h"

namespace sfxgen {

// Samples in -1..1, Sound::SampleCount() of them.
std::vector<float> Render(const Sound& sound);

// Full scale 16-bit samples, rounded and clamped.
std::vector<int16_t> ToPcm16(const std::vector<float>& samples);

}  // namespace sfxgen
