// AlwaysAdHere: the persistent service component of the first scene: sound effects with their clip
// cache, the background music, the vibration cool-down, the network check every few seconds that
// opens the no-network page, and the play-time counter kept in the stored settings.
// Not for device calls that need no state (Util) and not a page.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/core/Task.h"

class AlwaysAdHere : public engine::Component {
    MUSTER_COMPONENT(AlwaysAdHere)
  public:
    // Stored-settings key of the total play time, whole seconds.
    static constexpr const char* kPlayedTimeKey = "PLAYED_TIME";
    // The background track the start-up and the settings page resume.
    static constexpr const char* kMusicPath = "Audio/Music/Music.mp3";

    AlwaysAdHere();
    // A template copy: the settings, fresh players, an empty cache.
    AlwaysAdHere(const AlwaysAdHere& other);

    // The object created with the first scene; nullptr before it exists or after it was destroyed.
    static AlwaysAdHere* GetInstance() { return instance.Get(); }

    // ---- effect cache ----
    // Cached synchronous load; a trailing ".wav" is not part of the key. A clip that failed to load
    // stays cached as empty (nullptr) and is not tried again.
    std::shared_ptr<engine::AudioClip> LoadAudio(const std::string& path);
    // The same load in a later frame, as a task of this object; an entry added meanwhile is kept.
    engine::Task LoadAudioAsync(std::string path);
    // Exactly `path`, no ".wav" rule.
    bool IsHaveAudio(const std::string& path) const;
    void AddAudio(const std::string& path, std::shared_ptr<engine::AudioClip> clip);

    // ---- effects, under the effect switch ----
    // Once, over whatever sounds; a missing clip logs "can't find " + path each time.
    void PlayEffect(const std::string& path);
    // As PlayEffect, but dropped while any effect of this object still sounds.
    void PlayEffectSingle(const std::string& path);
    void StopEffect();
    // Room for `count` effects sounding at once, before a stretch that plays many.
    void ReserveEffects(std::size_t count);

    // ---- music, under the sound switch ----
    // Starts `path` from its beginning, looping.
    void PlayMusic(const std::string& path);
    // Continues a paused track; starts `path` when nothing is playing or paused.
    void ResumeMusic(const std::string& path);
    void PauseMusic();
    void StopMusic();

    // ---- vibration ----
    // Starts a cool-down of time / 1000 s (also with vibration off) and vibrates when it is on.
    void doVibrator(int64_t time);
    // doVibrator unless a cool-down is running.
    void doVibratorSingle(int64_t time);
    // Has no effect: vibrations are short and end by themselves.
    void cancelVibrator();

    // Opens the no-network page when the network is gone and that page is not open yet.
    void CheckNetWork();
    // The device has no gyroscope to enable here: logs "not support gravity".
    void SetGyroscope();

    // ---- settings (from the template) and state ----
    float detect_interval = 5.0f;
    float totalTimes = 0.0f;
    float playTime = 0.0f;
    float recordGap = 5.0f;
    float nowTime = 0.0f;
    float vibratorTime = 0.0f;
    float effectVolume = 1.0f;
    float musicVolume = 1.0f;
    std::unique_ptr<engine::AudioSource> audioSource;
    std::unique_ptr<engine::AudioSource> musicSource;
    std::map<std::string, std::shared_ptr<engine::AudioClip>> audioDic;

  protected:
    void Awake() override;
    void Start() override;
    void Update(float deltaTime) override;
    void OnDestroy() override;

  private:
    static std::string CacheKey(const std::string& path);

    static inline engine::Ref<AlwaysAdHere> instance;
};

// Makes AlwaysAdHere known to templates with its fields "detect_interval", "recordGap",
// "effectVolume" and "musicVolume". Start-up calls it once; calling it again changes nothing.
void RegisterAlwaysAdHere();
