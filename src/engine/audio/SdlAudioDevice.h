// SdlAudioDevice: the back end that plays through the sound card with
// SDL2_mixer: effect voices on mixer channels, music as the mixer's stream.
// Clips are decoded on their first play and kept while the device is open.
// Only one can be open at a time; AudioSystem::Open is the usual way in.
#pragma once

#include <memory>
#include <string>

#include "engine/audio/AudioDevice.h"

namespace engine {

struct SdlAudioOptions {
    std::string driver;  // empty: SDL's choice (or the SDL_AUDIODRIVER variable)
    int frequency = 44100;
    int outputChannels = 2;
    int bufferSamples = 1024;
    int voices = 32;  // effects sounding at once; the oldest one-shot gives way
};

class SdlAudioDevice final : public AudioDevice {
  public:
    // nullptr, with the reason in *error, when no device opens (no sound card,
    // an unknown driver). Throws std::logic_error while another one is open.
    static std::unique_ptr<SdlAudioDevice> Open(const SdlAudioOptions& options = {},
                                                std::string* error = nullptr);
    ~SdlAudioDevice() override;
    SdlAudioDevice(const SdlAudioDevice&) = delete;
    SdlAudioDevice& operator=(const SdlAudioDevice&) = delete;

    std::string_view BackendName() const override { return "sdl"; }
    // The SDL audio driver in use ("pulseaudio", "alsa", "dummy", ...).
    std::string DriverName() const;

    VoiceId PlayVoice(const std::shared_ptr<AudioClip>& clip, float volume, bool loop) override;
    bool IsVoicePlaying(VoiceId voice) const override;
    bool IsVoicePaused(VoiceId voice) const override;
    void PauseVoice(VoiceId voice) override;
    void ResumeVoice(VoiceId voice) override;
    void StopVoice(VoiceId voice) override;
    void SetVoiceVolume(VoiceId voice, float volume) override;
    void StopAllVoices() override;

    VoiceId PlayMusic(const std::shared_ptr<AudioClip>& clip, bool loop, float volume) override;
    VoiceId MusicSession() const override;
    void PauseMusic() override;
    void ResumeMusic() override;
    void StopMusic() override;
    bool IsMusicPlaying() const override;
    bool IsMusicPaused() const override;
    void SetMusicVolume(float volume) override;

  private:
    struct Impl;
    explicit SdlAudioDevice(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> impl;
};

}  // namespace engine
