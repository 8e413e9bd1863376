// SoundFile: encodes rendered samples as the files the game loads: 16-bit
// mono WAV, or MP3 (through LAME, with the tag that tells decoders the exact
// length so a loop stays gapless). Writing goes through a temporary file, so
// a failed run never leaves a half-written sound.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace sfxgen {

std::vector<uint8_t> EncodeWav(const std::vector<int16_t>& pcm, int sampleRate);
// Empty, with the reason in *error, when the encoder fails.
std::vector<uint8_t> EncodeMp3(const std::vector<int16_t>& pcm, int sampleRate, int kbps, std::string* error);

// False, with the reason in *error, when the file cannot be written.
bool WriteFileAtomically(const std::filesystem::path& path, const std::vector<uint8_t>& bytes,
                         std::string* error);

}  // namespace sfxgen
