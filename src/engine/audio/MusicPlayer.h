// MusicPlayer: the background track: play (looping by default), pause,
// resume, stop, volume. The device has one music stream; when another player
// starts a track this one's commands no longer touch it. Not for effects.
#pragma once

#include <memory>

#include "engine/audio/AudioDevice.h"

namespace engine {

class MusicPlayer {
  public:
    // Starts `clip` from its beginning; a log line and nothing without a clip.
    void Play(const std::shared_ptr<AudioClip>& clip, bool loop = true);
    // Only a playing track pauses, only a paused one resumes.
    void Pause();
    void Resume();
    void Stop();
    bool IsPlaying() const;
    bool IsPaused() const;
    // 0..1; applies at once to the playing track.
    void SetVolume(float value);
    float Volume() const { return volume; }
    // The last clip given to Play, also after it stopped.
    const std::shared_ptr<AudioClip>& Clip() const { return clip; }

  private:
    bool OwnsStream() const;
    std::shared_ptr<AudioClip> clip;
    float volume = 1.0f;
    VoiceId session = kNoVoice;
};

}  // namespace engine
