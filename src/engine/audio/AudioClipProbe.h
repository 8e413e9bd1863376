// AudioClipProbe: reads an audio file's headers (WAV chunks, OGG pages, MP3
// frames) for its format and length without decoding samples. Internal to the
// audio module; AudioClip::Load is the public way in.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <variant>

#include "engine/audio/AudioClip.h"

namespace engine::audio_probe {

// The clip's facts, or why the bytes are not a file we can play.
using ProbeResult = std::variant<AudioClipInfo, std::string>;

ProbeResult Probe(std::span<const uint8_t> bytes);
ProbeResult ProbeWav(std::span<const uint8_t> bytes);
ProbeResult ProbeOgg(std::span<const uint8_t> bytes);
ProbeResult ProbeMp3(std::span<const uint8_t> bytes);

// The OGG page checksum (polynomial 0x04C11DB7, no reflection).
uint32_t OggCrc(std::span<const uint8_t> bytes);

}  // namespace engine::audio_probe
