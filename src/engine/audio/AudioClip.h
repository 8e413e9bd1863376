// AudioClip: one sound as loaded from a WAV, OGG or MP3 file: its path, format,
// rate, channels and length, and the encoded bytes. Decoding to samples is the
// back end's business (the mixer decodes on first play, on the main thread),
// so a clip can be made on a worker and needs no open device. Not a player.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

enum class AudioFormat { Wav, Ogg, Mp3 };

// What the file's headers say about its samples.
struct AudioClipInfo {
    AudioFormat format = AudioFormat::Wav;
    int frequency = 0;  // samples per second
    int channels = 0;
    int64_t samples = 0;  // per channel
};

class AudioClip {
  public:
    // Reads format and length from the bytes; nullptr and an error line naming
    // `path` when they are not a WAV (PCM or float), OGG (Vorbis or Opus) or
    // MP3 file it can read. Safe on any thread.
    static std::shared_ptr<AudioClip> Load(std::vector<uint8_t>&& bytes, const std::string& path);

    // For clips whose facts are known already (tests, generated sounds).
    AudioClip(std::string path, std::vector<uint8_t> bytes, AudioClipInfo info);

    const std::string& Path() const { return path; }
    // The file name without folders and extension: "Audio/click.wav" -> "click".
    std::string Name() const;
    AudioFormat Format() const { return info.format; }
    int Frequency() const { return info.frequency; }
    int Channels() const { return info.channels; }
    int64_t Samples() const { return info.samples; }
    // Seconds.
    float Length() const;
    std::span<const uint8_t> Bytes() const { return bytes; }
    // Unique in the process; back ends key their decoded data by it, never by address.
    uint64_t Id() const { return id; }

  private:
    std::string path;
    std::vector<uint8_t> bytes;
    AudioClipInfo info;
    uint64_t id = 0;
};

// Asset kind for the loader (declared in engine/assets/Assets.h).
template <class T>
struct AssetDecoder;

template <>
struct AssetDecoder<AudioClip> {
    static std::shared_ptr<AudioClip> Decode(std::vector<uint8_t>&& bytes, const std::string& path);
    // ".wav", ".ogg", ".mp3": a path without extension finds its clip.
    static std::span<const std::string_view> Extensions();
};

}  // namespace engine
