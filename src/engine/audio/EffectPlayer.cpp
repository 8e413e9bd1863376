/*
 * Starts effects on the device AudioSystem holds at that moment and remembers their voice ids, so
 * queries and StopAll reach this player's own effects alone. Starting and counting both prune
 * ended ids first.
 */
#include "engine/audio/EffectPlayer.h"

#include <algorithm>

#include "engine/audio/AudioSystem.h"

namespace engine {

void EffectPlayer::Forget() const {
    AudioDevice& device = AudioSystem::Device();
    // Paused voices stay listed, or StopAll could no longer reach them.
    std::erase_if(voices, [&](VoiceId v) { return !device.IsVoicePlaying(v) && !device.IsVoicePaused(v); });
}

VoiceId EffectPlayer::Play(const std::shared_ptr<AudioClip>& clip, float volume, bool loop) {
    Forget();
    const VoiceId voice = AudioSystem::Device().PlayVoice(clip, volume, loop);
    if (voice != kNoVoice) voices.push_back(voice);
    return voice;
}

VoiceId EffectPlayer::PlayOneShot(const std::shared_ptr<AudioClip>& clip, float volume) {
    return Play(clip, volume, false);
}

bool EffectPlayer::IsPlaying() const {
    return PlayingCount() > 0;
}

bool EffectPlayer::IsPlaying(VoiceId voice) const {
    // The membership test comes first, so another player's sounding voice gives false.
    return std::find(voices.begin(), voices.end(), voice) != voices.end() &&
           AudioSystem::Device().IsVoicePlaying(voice);
}

int EffectPlayer::PlayingCount() const {
    // With one voice sounding, one paused and one ended, two ids remain and the count is 1.
    Forget();
    AudioDevice& device = AudioSystem::Device();
    return int(
        std::count_if(voices.begin(), voices.end(), [&](VoiceId v) { return device.IsVoicePlaying(v); }));
}

void EffectPlayer::Reserve(std::size_t count) {
    voices.reserve(count);
    AudioSystem::Device().ReserveVoices(count);
}

void EffectPlayer::StopAll() {
    AudioDevice& device = AudioSystem::Device();
    for (VoiceId v : voices) device.StopVoice(v);
    voices.clear();
}

}  // namespace engine
