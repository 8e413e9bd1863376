/*
 * Keeps sound, vibration, connectivity polling and play time in one component that outlives scene
 * changes. Awake publishes the object through the static reference and restores the stored play
 * time, Start keeps its game object across scenes, and Update then advances three independent
 * timers. Effects and music both fetch clips through LoadAudio and its map but play on separate
 * sources, so stopping one leaves the other sounding. The player's switches are read at each
 * request, so turning one off blocks later requests but does not by itself stop what is playing.
 */
#include "game/framework/AlwaysAdHere.h"

#include <string_view>
#include <utility>

#include "engine/assets/Assets.h"
#include "engine/core/ComponentRegistry.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/SceneManager.h"
#include "engine/storage/StoredSettings.h"
#include "game/data/DataManager.h"
#include "game/data/SettingType.h"
#include "game/framework/UIManager.h"
#include "game/framework/Util.h"
#include "game/pages/CheckNetWorkPage.h"

using engine::AudioChannel;
using engine::AudioClip;
using engine::AudioSource;
using engine::Log;

namespace {

// Any non-zero stored value counts as on.
bool SwitchOn(SettingType type) {
    return DataManager::GetSettingByType(static_cast<int32_t>(type)) != 0;
}

}  // namespace

AlwaysAdHere::AlwaysAdHere()
    : audioSource(std::make_unique<AudioSource>(AudioChannel::Effect)),
      musicSource(std::make_unique<AudioSource>(AudioChannel::Music)) {}

// The sources are held by unique_ptr and cannot be copied, so the copy makes its own. Timers and
// cache start at their defaults. A new template field must be added here too, or copies lose its
// configured value.
AlwaysAdHere::AlwaysAdHere(const AlwaysAdHere& other)
    : engine::Component(other),
      detect_interval(other.detect_interval),
      recordGap(other.recordGap),
      effectVolume(other.effectVolume),
      musicVolume(other.musicVolume),
      audioSource(std::make_unique<AudioSource>(AudioChannel::Effect)),
      musicSource(std::make_unique<AudioSource>(AudioChannel::Music)) {}

void AlwaysAdHere::Awake() {
    // The latest object to wake becomes the shared instance.
    instance = this;
    playTime = static_cast<float>(engine::StoredSettings::GetInt(kPlayedTimeKey, 0));
    // The record exists from the first start, so each beat of play time changes it in place.
    if (!engine::StoredSettings::HasKey(kPlayedTimeKey))
        engine::StoredSettings::SetInt(kPlayedTimeKey, static_cast<int>(playTime));
    // Template fields are filled in after construction, so the volumes reach the sources here and
    // not in the constructor.
    audioSource->SetVolume(effectVolume);
    musicSource->SetVolume(musicVolume);
}

void AlwaysAdHere::Start() {
    totalTimes = 0.0f;
    engine::SceneManager::DontDestroyOnLoad(gameObject());
    SetGyroscope();
}

void AlwaysAdHere::Update(float deltaTime) {
    if (vibratorTime > 0.0f) vibratorTime -= deltaTime;

    totalTimes += deltaTime;
    if (totalTimes >= detect_interval) {
        // Subtracting instead of zeroing keeps the remainder, so beats do not drift: at an
        // interval of 5, a total of 5.02 leaves 0.02. One frame runs one check at most; after a 12
        // s frame the remaining 7 s trigger the next check one frame later.
        totalTimes -= detect_interval;
        CheckNetWork();
    }

    nowTime += deltaTime;
    if (nowTime > recordGap) {
        nowTime -= recordGap;
        // Play time grows by whole gaps, so with a gap of 5 a session of 12 s adds 10.
        playTime += recordGap;
        engine::StoredSettings::SetInt(kPlayedTimeKey, static_cast<int>(playTime));
        engine::StoredSettings::SaveLazily();
    }
}

void AlwaysAdHere::OnDestroy() {
    // If another object has taken over the reference, destroying this one must not clear it.
    if (instance.Get() == this) instance = nullptr;
}

std::string AlwaysAdHere::CacheKey(const std::string& path) {
    constexpr std::string_view wav = ".wav";
    // "Audio/click.wav" becomes "Audio/click", while "Audio/Music/Music.mp3" stays whole. The size
    // test comes first because the subtraction would wrap around for paths shorter than the
    // suffix.
    if (path.size() >= wav.size() && path.compare(path.size() - wav.size(), wav.size(), wav) == 0)
        return path.substr(0, path.size() - wav.size());
    return path;
}

std::shared_ptr<AudioClip> AlwaysAdHere::LoadAudio(const std::string& path) {
    const std::string key = CacheKey(path);
    if (auto found = audioDic.find(key); found != audioDic.end()) return found->second;
    // The built-in loader tries the sound extensions, so the key without ".wav" finds the file.
    std::shared_ptr<AudioClip> clip = engine::Assets::LoadBuiltin<AudioClip>(key);
    audioDic.emplace(key, clip);
    return clip;
}

// The path is taken by value because the coroutine resumes after the caller's string may be gone.
engine::Task AlwaysAdHere::LoadAudioAsync(std::string path) {
    const std::string key = CacheKey(path);
    if (audioDic.count(key) != 0) co_return;
    // Built-in sounds are small: the load is moved off this frame rather than onto a worker.
    co_await engine::NextFrame();
    std::shared_ptr<AudioClip> clip = engine::Assets::LoadBuiltin<AudioClip>(key);
    audioDic.emplace(key, std::move(clip));  // keeps an entry added while waiting
}

bool AlwaysAdHere::IsHaveAudio(const std::string& path) const {
    // An entry cached as empty counts as present too. After LoadAudio("a.wav") the key is "a", so
    // that is the name to ask for.
    return audioDic.count(path) != 0;
}

void AlwaysAdHere::AddAudio(const std::string& path, std::shared_ptr<AudioClip> clip) {
    audioDic.emplace(path, std::move(clip));
}

void AlwaysAdHere::PlayEffect(const std::string& path) {
    if (!SwitchOn(SettingType::Effect)) return;
    std::shared_ptr<AudioClip> clip = LoadAudio(path);
    if (!clip) {
        Log::Error("can't find " + path);
        return;
    }
    audioSource->PlayOneShot(clip);
}

void AlwaysAdHere::PlayEffectSingle(const std::string& path) {
    if (!SwitchOn(SettingType::Effect)) return;
    std::shared_ptr<AudioClip> clip = LoadAudio(path);
    Log::Info("vok come paly effect");
    if (!clip) {
        Log::Error("can't find " + path);
        return;
    }
    // The busy test follows the load, so a dropped request still fills the cache and a missing
    // clip is still logged.
    if (audioSource->IsPlaying()) {
        Log::Info("vok don't paly same");
        return;
    }
    audioSource->PlayOneShot(clip);
}

void AlwaysAdHere::ReserveEffects(std::size_t count) {
    if (audioSource) audioSource->ReserveOneShots(count);
}

void AlwaysAdHere::StopEffect() {
    audioSource->Stop();
}

void AlwaysAdHere::PlayMusic(const std::string& path) {
    if (!SwitchOn(SettingType::Sound)) return;
    std::shared_ptr<AudioClip> clip = LoadAudio(path);
    if (!clip) {
        Log::Error("can't find " + path);
        return;
    }
    musicSource->SetClip(clip);
    musicSource->SetLoop(true);
    musicSource->Play();
}

void AlwaysAdHere::ResumeMusic(const std::string& path) {
    if (!SwitchOn(SettingType::Sound)) return;
    // The paused case is tested first so that a paused track keeps its position; `path` matters
    // only when nothing is paused or playing.
    if (musicSource->IsPaused()) {
        musicSource->UnPause();
    } else if (!musicSource->IsPlaying()) {
        PlayMusic(path);
    }
}

void AlwaysAdHere::PauseMusic() {
    if (musicSource->IsPlaying()) musicSource->Pause();
}

void AlwaysAdHere::StopMusic() {
    if (musicSource->IsPlaying()) musicSource->Stop();
}

void AlwaysAdHere::doVibrator(int64_t time) {
    // A new call replaces the running cool-down instead of extending it: 500 followed at once by
    // 100 leaves 0.1 s.
    vibratorTime = static_cast<float>(time) / 1000.0f;
    if (SwitchOn(SettingType::Vibrate)) Util::doVibrator(time);
}

void AlwaysAdHere::doVibratorSingle(int64_t time) {
    if (vibratorTime > 0.0f) return;
    doVibrator(time);
}

void AlwaysAdHere::cancelVibrator() {}

void AlwaysAdHere::CheckNetWork() {
    if (Util::IsNetWorkReachable()) return;
    // The check repeats while the network is gone, so without this test another page would be
    // pushed at each interval.
    if (UIManager::GetInstance().GetActiveUIPageByName("CheckNetWorkPage") != nullptr) return;
    UIManager::GetInstance().PushPage<CheckNetWorkPage>();
}

void AlwaysAdHere::SetGyroscope() {
    Log::Info("not support gravity");
}

void RegisterAlwaysAdHere() {
    engine::ComponentRegistry::Register<AlwaysAdHere>(
        [](AlwaysAdHere& service, const nlohmann::json& fields, engine::PrefabReadContext& context) {
            context.Read(fields, "detect_interval", service.detect_interval);
            context.Read(fields, "recordGap", service.recordGap);
            context.Read(fields, "effectVolume", service.effectVolume);
            context.Read(fields, "musicVolume", service.musicVolume);
        });
}
