// AudioDevice: the interface every audio back end implements: overlapping
// effect voices and one music stream. The SDL2_mixer back end plays through
// the sound card, the null back end plays silently and records. Game code
// talks to EffectPlayer, MusicPlayer or AudioSource, not to a device.
// Main thread only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>

#include "engine/audio/AudioClip.h"

namespace engine {

// Names one started sound; 0 is "nothing played". Unique in the process, so an
// id from a closed device never matches a voice of the next one.
using VoiceId = uint64_t;
inline constexpr VoiceId kNoVoice = 0;

enum class AudioChannel { Effect, Music };

class AudioDevice {
  public:
    virtual ~AudioDevice() = default;

    // "sdl" or "null".
    virtual std::string_view BackendName() const = 0;

    // ---- effect voices: any number overlap, each with its own volume (0..1).
    // kNoVoice (and a log line) when the clip is missing or cannot be played.
    virtual VoiceId PlayVoice(const std::shared_ptr<AudioClip>& clip, float volume, bool loop) = 0;
    // Sounding now: false once finished, stopped or paused, and for unknown ids.
    virtual bool IsVoicePlaying(VoiceId voice) const = 0;
    virtual bool IsVoicePaused(VoiceId voice) const = 0;
    virtual void PauseVoice(VoiceId voice) = 0;
    virtual void ResumeVoice(VoiceId voice) = 0;
    virtual void StopVoice(VoiceId voice) = 0;
    virtual void SetVoiceVolume(VoiceId voice, float volume) = 0;
    virtual void StopAllVoices() = 0;
    // Room for `count` effects sounding at once, made before a busy stretch (a battle) so that playing
    // them then allocates nothing. A hint: more may still play.
    virtual void ReserveVoices(std::size_t count) { (void)count; }

    // ---- the music stream: one clip at a time.
    // Starts `clip` from its beginning in place of what played; returns the new
    // session's id, kNoVoice (and a log line) when it cannot play.
    virtual VoiceId PlayMusic(const std::shared_ptr<AudioClip>& clip, bool loop, float volume) = 0;
    // The session last started and not stopped since (it may have finished).
    virtual VoiceId MusicSession() const = 0;
    virtual void PauseMusic() = 0;
    virtual void ResumeMusic() = 0;
    virtual void StopMusic() = 0;
    virtual bool IsMusicPlaying() const = 0;  // sounding: not paused, not finished
    virtual bool IsMusicPaused() const = 0;
    virtual void SetMusicVolume(float volume) = 0;

    // Once per frame with the real (unscaled) seconds since the last frame:
    // the null back end's clock. The mixer keeps its own time.
    virtual void Update(double realSeconds) { (void)realSeconds; }

  protected:
    static VoiceId NewVoiceId();
    // Volumes outside 0..1 (or NaN) are brought into range.
    static float ClampVolume(float volume);
};

}  // namespace engine
