// AudioSource: a sound-making object with its own clip, loop flag and volume,
// which also plays overlapping one-shots; what a scene object's audio
// component will wrap. An Effect source plays its clip as an effect voice, a
// Music source on the music stream. Its sounds stop when it is destroyed.
#pragma once

#include <memory>

#include "engine/audio/AudioDevice.h"
#include "engine/audio/EffectPlayer.h"
#include "engine/audio/MusicPlayer.h"

namespace engine {

class AudioSource {
  public:
    explicit AudioSource(AudioChannel channel = AudioChannel::Effect) : channel(channel) {}
    ~AudioSource();
    AudioSource(const AudioSource&) = delete;
    AudioSource& operator=(const AudioSource&) = delete;

    void SetClip(std::shared_ptr<AudioClip> value) { clip = std::move(value); }
    const std::shared_ptr<AudioClip>& Clip() const { return clip; }
    // Read at the next Play.
    void SetLoop(bool value) { loop = value; }
    bool Loop() const { return loop; }
    // 0..1; applies at once to the clip playing. One-shots keep the volume they started with.
    void SetVolume(float value);
    float Volume() const { return volume; }
    AudioChannel Channel() const { return channel; }

    // Starts the clip from its beginning, cutting its previous play (not the
    // one-shots); a warning line and nothing without a clip.
    void Play();
    // Stops the clip and every one-shot of this source.
    void Stop();
    // The clip only; one-shots are short and play out.
    void Pause();
    void UnPause();
    // The clip or any one-shot of this source is sounding.
    bool IsPlaying() const;
    bool IsPaused() const;
    // Plays `oneShot` once at Volume() * volumeScale as an effect, beside the
    // clip and earlier one-shots.
    void PlayOneShot(const std::shared_ptr<AudioClip>& oneShot, float volumeScale = 1.0f);
    // Room for `count` one-shots sounding at once (EffectPlayer::Reserve).
    void ReserveOneShots(std::size_t count) { oneShots.Reserve(count); }

  private:
    std::shared_ptr<AudioClip> clip;
    bool loop = false;
    float volume = 1.0f;
    AudioChannel channel;
    VoiceId voice = kNoVoice;  // the clip's, on the Effect channel
    EffectPlayer oneShots;
    MusicPlayer music;  // the clip's, on the Music channel
};

}  // namespace engine
