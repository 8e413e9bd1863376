// EffectPlayer: plays one-shot sound effects that overlap (a second click does
// not cut the first) and answers whether any of its own are still sounding.
// Plays on AudioSystem's device. Not for music: see MusicPlayer.
#pragma once

#include <memory>
#include <vector>

#include "engine/audio/AudioDevice.h"

namespace engine {

class EffectPlayer {
  public:
    EffectPlayer() = default;
    EffectPlayer(const EffectPlayer&) = delete;
    EffectPlayer& operator=(const EffectPlayer&) = delete;
    EffectPlayer(EffectPlayer&&) = default;
    EffectPlayer& operator=(EffectPlayer&&) = default;

    // Plays `clip` once at `volume` (0..1) beside whatever sounds; kNoVoice and
    // a log line without a clip.
    VoiceId PlayOneShot(const std::shared_ptr<AudioClip>& clip, float volume = 1.0f);
    // Any effect this player started is still sounding.
    bool IsPlaying() const;
    bool IsPlaying(VoiceId voice) const;
    int PlayingCount() const;
    // Stops every effect this player started (others' keep playing).
    void StopAll();
    // Room for `count` of this player's effects at once, here and on the device (see
    // AudioDevice::ReserveVoices).
    void Reserve(std::size_t count);

    // For AudioSource's own clip: a voice that may loop, owned like a one-shot.
    VoiceId Play(const std::shared_ptr<AudioClip>& clip, float volume, bool loop);

  private:
    void Forget() const;  // drops voices that have ended
    mutable std::vector<VoiceId> voices;
};

}  // namespace engine
