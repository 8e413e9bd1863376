/*
 * Turns encoded sound bytes into a clip whose format, rate and length are known, or into nullptr
 * with a logged reason. The asset loader enters through Decode, which hands over to Load. Load
 * probes the bytes first and moves them into a clip only when the probe succeeds.
 */
#include "engine/audio/AudioClip.h"

#include <array>
#include <atomic>

#include "engine/audio/AudioClipProbe.h"
#include "engine/core/Log.h"

namespace engine {
namespace {

uint64_t NextClipId() {
    static std::atomic<uint64_t> next{1};
    // Relaxed order is enough: ids made on several threads must differ, but they order no other
    // memory.
    return next.fetch_add(1, std::memory_order_relaxed);
}

}  // namespace

AudioClip::AudioClip(std::string path, std::vector<uint8_t> bytes, AudioClipInfo info)
    : path(std::move(path)), bytes(std::move(bytes)), info(info), id(NextClipId()) {}

std::shared_ptr<AudioClip> AudioClip::Load(std::vector<uint8_t>&& bytes, const std::string& path) {
    audio_probe::ProbeResult result = audio_probe::Probe(bytes);
    if (const auto* reason = std::get_if<std::string>(&result)) {
        Log::Error("audio: cannot read clip " + path + ": " + *reason);
        return nullptr;
    }
    return std::make_shared<AudioClip>(path, std::move(bytes), std::get<AudioClipInfo>(result));
}

std::string AudioClip::Name() const {
    std::string_view name = path;
    if (size_t slash = name.find_last_of("/\\"); slash != std::string_view::npos)
        name.remove_prefix(slash + 1);
    // A dot in first place is kept: ".wav" stays ".wav", while "a.b.ogg" becomes "a.b".
    if (size_t dot = name.rfind('.'); dot != std::string_view::npos && dot > 0) name = name.substr(0, dot);
    return std::string(name);
}

float AudioClip::Length() const {
    if (info.frequency <= 0) return 0.0f;
    // Divides in double because a float cannot hold every sample count above 2^24.
    return static_cast<float>(static_cast<double>(info.samples) / info.frequency);
}

std::shared_ptr<AudioClip> AssetDecoder<AudioClip>::Decode(std::vector<uint8_t>&& bytes,
                                                           const std::string& path) {
    return AudioClip::Load(std::move(bytes), path);
}

std::span<const std::string_view> AssetDecoder<AudioClip>::Extensions() {
    // Static, because the returned span points into this array.
    static constexpr std::array<std::string_view, 3> kExtensions{".wav", ".ogg", ".mp3"};
    return kExtensions;
}

}  // namespace engine
