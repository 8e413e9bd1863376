// NullAudioDevice: the silent back end for headless runs, machines without a
// sound card and tests. It records every start, stop, pause and resume, and
// runs each voice for its clip's length on a clock advanced by Update/Advance,
// so "is it still playing?" has the answer a player would hear.
#pragma once

#include <string>
#include <vector>

#include "engine/audio/AudioDevice.h"

namespace engine {

struct AudioEvent {
    enum class Kind { Play, Stop, Pause, Resume };
    Kind kind = Kind::Play;
    AudioChannel channel = AudioChannel::Effect;
    std::string clipPath;
    float volume = 1.0f;  // at the time of the event
    bool loop = false;
    double time = 0.0;  // the device clock, seconds
    VoiceId voice = kNoVoice;

    bool operator==(const AudioEvent&) const = default;
};

class NullAudioDevice final : public AudioDevice {
  public:
    std::string_view BackendName() const override { return "null"; }

    VoiceId PlayVoice(const std::shared_ptr<AudioClip>& clip, float volume, bool loop) override;
    bool IsVoicePlaying(VoiceId voice) const override;
    bool IsVoicePaused(VoiceId voice) const override;
    void PauseVoice(VoiceId voice) override;
    void ResumeVoice(VoiceId voice) override;
    void StopVoice(VoiceId voice) override;
    void SetVoiceVolume(VoiceId voice, float volume) override;
    void StopAllVoices() override;
    void ReserveVoices(std::size_t count) override;

    VoiceId PlayMusic(const std::shared_ptr<AudioClip>& clip, bool loop, float volume) override;
    VoiceId MusicSession() const override { return music.id; }
    void PauseMusic() override;
    void ResumeMusic() override;
    void StopMusic() override;
    bool IsMusicPlaying() const override;
    bool IsMusicPaused() const override { return music.id != kNoVoice && music.paused; }
    void SetMusicVolume(float volume) override;

    void Update(double realSeconds) override { Advance(realSeconds); }
    // Moves the clock on; voices that reach their clip's end stop sounding.
    void Advance(double seconds);
    double Now() const { return now; }

    // ---- what was played, for tests and headless checks
    // The latest events, oldest first: at most kMaxEvents, so a long headless run keeps its size.
    static constexpr std::size_t kMaxEvents = 8192;
    const std::vector<AudioEvent>& Events() const { return events; }
    // Paths of the clips started on `channel`, in order.
    std::vector<std::string> Played(AudioChannel channel) const;
    void ClearEvents() { events.clear(); }
    int PlayingVoiceCount() const;
    float VoiceVolume(VoiceId voice) const;  // 0 for unknown voices
    float MusicVolume() const { return music.volume; }

  private:
    struct Voice {
        VoiceId id = kNoVoice;
        std::shared_ptr<AudioClip> clip;
        float volume = 1.0f;
        bool loop = false;
        bool paused = false;
        double position = 0.0;  // seconds played
        bool Finished() const;
    };

    Voice* FindVoice(VoiceId voice);
    const Voice* FindVoice(VoiceId voice) const;
    void Record(AudioEvent::Kind kind, AudioChannel channel, const Voice& voice);

    double now = 0.0;
    std::vector<Voice> voices;  // finished ones are dropped by Advance
    Voice music;                // id 0: none
    std::vector<AudioEvent> events;
};

}  // namespace engine
