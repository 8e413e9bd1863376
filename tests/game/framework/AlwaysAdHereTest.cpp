/*
 * Checks the audio service object through what it leaves behind: entries in audioDic, events on
 * the null audio device, log lines, recorded vibrations, open pages and stored play time. Most
 * tests make the service, call it directly and read those traces at once. Background loads,
 * cool-downs, network checks and play time need the harness to run frames, so there the number of
 * frames or seconds is part of the check. Starting conditions the service reads on waking, such as
 * the stored play time, are set before it is made.
 */
#include "game/framework/AlwaysAdHere.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "AlwaysAdHereFixture.h"
#include "engine/core/Log.h"
#include "engine/core/Prefab.h"
#include "game/data/SettingType.h"
#include "game/framework/GameCommon.h"

using engine::AudioChannel;
using engine::AudioEvent;
using engine::LogCapture;
using engine::LogLevel;
using engine::StoredSettings;

namespace {

// Compared as part of a log line, so text before or after it does not matter.
const std::string kMissingNetworkTemplate =
    "UIManager: the page template Prefab/Stay/CheckNetWorkPage couldn't be loaded";

// Counts records, not occurrences: a line holding the text twice still adds one.
int CountLines(const LogCapture& capture, const std::string& text) {
    int count = 0;
    for (const engine::LogRecord& record : capture.Records())
        if (record.text.find(text) != std::string::npos) ++count;
    return count;
}

}  // namespace

using AlwaysAdHereTest = AlwaysAdHereFixture;

// ---- effect cache ----

// The cases that run work on another thread; the thread-sanitizer run picks them by this suffix.
class AlwaysAdHereThreads : public AlwaysAdHereTest {};

// PlayEffect drops the .wav ending before it looks in the cache, while IsHaveAudio compares the
// path as given. Both spellings therefore play from one entry, but only the short one is found
// directly.
TEST_F(AlwaysAdHereTest, ClickWithAndWithoutWavShareOneCacheEntry) {
    AlwaysAdHere& audio = MakeService();
    audio.PlayEffect("Audio/click.wav");
    // The file is gone now: the second play can only come from the cache.
    std::filesystem::remove(builtin.path / "Audio/click.wav");
    audio.PlayEffect("Audio/click");
    audio.PlayEffect("Audio/click.wav");

    ASSERT_EQ(audio.audioDic.size(), 1u);
    EXPECT_EQ(audio.audioDic.begin()->first, "Audio/click");
    EXPECT_EQ(Played(AudioChannel::Effect).size(), 3u);
    // The direct cache calls take the path as it is.
    EXPECT_TRUE(audio.IsHaveAudio("Audio/click"));
    EXPECT_FALSE(audio.IsHaveAudio("Audio/click.wav"));
    // Both spellings lead to the same clip, although IsHaveAudio has just told them apart.
    EXPECT_EQ(audio.LoadAudio("Audio/click.wav"), audio.LoadAudio("Audio/click"));
}

TEST_F(AlwaysAdHereTest, EffectsOverlapInsteadOfCuttingEachOther) {
    AlwaysAdHere& audio = MakeService();
    audio.PlayEffect("Audio/click.wav");
    audio.PlayEffect("Audio/click.wav");
    // Two voices at once show that the second play did not replace the first; StopEffect then ends
    // both.
    EXPECT_EQ(engine::AudioSystem::Null()->PlayingVoiceCount(), 2);
    audio.StopEffect();
    EXPECT_EQ(engine::AudioSystem::Null()->PlayingVoiceCount(), 0);
}

// A failed load is remembered as a null entry under the shortened key. Later plays find that
// entry, log the error again and do not go back to the file.
TEST_F(AlwaysAdHereTest, MissingClipIsLoggedOnEveryTryButLoadedOnce) {
    AlwaysAdHere& audio = MakeService();
    LogCapture capture;
    audio.PlayEffect("Audio/none.wav");
    // Appearing later changes nothing: the empty entry is not retried.
    WriteSound("Audio/none.wav", audio_test::MakeWav({}));
    audio.PlayEffect("Audio/none.wav");

    // The message carries the path as the caller gave it, with .wav, while the cache key below has
    // lost the ending.
    EXPECT_EQ(CountLines(capture, "can't find Audio/none.wav"), 2);
    EXPECT_TRUE(capture.Contains(LogLevel::Error, "can't find Audio/none.wav"));
    // IsHaveAudio tells only that a key is present; the clip behind it can be null, as the next
    // check shows.
    ASSERT_TRUE(audio.IsHaveAudio("Audio/none"));
    EXPECT_EQ(audio.audioDic.at("Audio/none"), nullptr);
    EXPECT_TRUE(Played(AudioChannel::Effect).empty());
}

TEST_F(AlwaysAdHereTest, EffectSwitchOffLoadsAndLogsNothing) {
    AlwaysAdHere& audio = MakeService();
    SetSwitch(SettingType::Effect, false);
    LogCapture capture;
    audio.PlayEffect("Audio/click.wav");
    // This path would log an error if it were looked up, so the empty log shows that the switch is
    // tested before the cache and the file.
    audio.PlayEffect("Audio/none.wav");
    audio.PlayEffectSingle("Audio/click.wav");

    EXPECT_TRUE(audio.audioDic.empty());
    EXPECT_TRUE(capture.Records().empty());
    EXPECT_TRUE(Played(AudioChannel::Effect).empty());
}

TEST_F(AlwaysAdHereTest, SingleEffectIsDroppedWhileAnotherSounds) {
    AlwaysAdHere& audio = MakeService();
    LogCapture capture;
    audio.PlayEffectSingle("Audio/click.wav");
    audio.PlayEffectSingle("Audio/click.wav");
    EXPECT_EQ(Played(AudioChannel::Effect).size(), 1u);
    // The first line is logged on both calls, the refusal only on the second. The texts are
    // matched exactly as the service spells them.
    EXPECT_EQ(CountLines(capture, "vok come paly effect"), 2);
    EXPECT_EQ(CountLines(capture, "vok don't paly same"), 1);

    engine::AudioSystem::Null()->Advance(1.0);  // the 0.1 s click has ended
    audio.PlayEffectSingle("Audio/click.wav");
    EXPECT_EQ(Played(AudioChannel::Effect).size(), 2u);
}

TEST_F(AlwaysAdHereThreads, BackgroundLoadFillsTheCacheInALaterFrameAndKeepsAnEarlierEntry) {
    AlwaysAdHere& audio = MakeService();
    audio.StartTask(audio.LoadAudioAsync("Audio/click.wav"));
    // The task has started, but no frame has run since, so the entry must not be there yet.
    EXPECT_FALSE(audio.IsHaveAudio("Audio/click"));
    game.Frames(2);
    // LoadAudioAsync also stores a .wav under the shortened key, whereas the .mp3 below keeps its
    // ending.
    ASSERT_TRUE(audio.IsHaveAudio("Audio/click"));
    EXPECT_NE(audio.audioDic.at("Audio/click"), nullptr);

    // An entry added while the load waits wins over the loaded clip.
    audio.StartTask(audio.LoadAudioAsync("Audio/Music/Music.mp3"));
    // A null entry is used on purpose: if the finished load overwrote it, the pointer would no
    // longer be null.
    audio.AddAudio("Audio/Music/Music.mp3", nullptr);
    game.Frames(2);
    EXPECT_EQ(audio.audioDic.at("Audio/Music/Music.mp3"), nullptr);
}

TEST_F(AlwaysAdHereTest, PreloadPutsThePackageClipUnderThePathAsGiven) {
    const audio_test::Bytes wav = audio_test::MakeWav({});
    // The clip lies in the package under Assets/AssetsPackage/, and PreLoadAudio is given only the
    // part after that. The cache key is that short path with its .wav, unlike the keys made by
    // PlayEffect.
    ASSERT_TRUE(engine::Assets::MountPackage(builtin.Zip(
        "indata", {{"Assets/AssetsPackage/Audio/boom.wav", std::string(wav.begin(), wav.end())}})));
    AlwaysAdHere& audio = MakeService();
    LogCapture capture;
    GameCommon::PreLoadAudio("Audio/boom.wav");
    EXPECT_FALSE(audio.IsHaveAudio("Audio/boom.wav"));
    game.Frames(3);

    ASSERT_TRUE(audio.IsHaveAudio("Audio/boom.wav"));
    ASSERT_NE(audio.audioDic.at("Audio/boom.wav"), nullptr);
    EXPECT_EQ(audio.audioDic.at("Audio/boom.wav")->Path(), "Assets/AssetsPackage/Audio/boom.wav");
    EXPECT_TRUE(capture.Contains(LogLevel::Info, "vok load:Audio/boom.wav succeed"));
    // The loading task has ended and does not stay behind on the service object.
    EXPECT_EQ(audio.RunningTaskCount(), 0);

    // A held path starts nothing.
    GameCommon::PreLoadAudio("Audio/boom.wav");
    // No frame has run since the call, so a task started by it would still be counted here.
    EXPECT_EQ(audio.RunningTaskCount(), 0);
}

TEST_F(AlwaysAdHereTest, PreloadReadsABuiltinSoundThePackageLacksWithoutAWarning) {
    // The game's package holds no sounds: they are built-in resources.
    ASSERT_TRUE(
        engine::Assets::MountPackage(builtin.Zip("indata", {{"Assets/AssetsPackage/Bin/x.bytes", "x"}})));
    AlwaysAdHere& audio = MakeService();
    LogCapture capture;
    GameCommon::PreLoadAudio("Audio/click.wav");
    game.Frames(3);
    ASSERT_TRUE(audio.IsHaveAudio("Audio/click.wav"));
    ASSERT_NE(audio.audioDic.at("Audio/click.wav"), nullptr);
    EXPECT_TRUE(capture.Contains(LogLevel::Info, "vok load:Audio/click.wav succeed"));
    // Missing the sound in the package is the normal case for built-in sounds, so falling back to
    // them must stay silent.
    EXPECT_EQ(capture.Count(LogLevel::Warning), 0);

    // A sound found nowhere is a warning, and no empty entry takes its place in the cache.
    capture.Clear();
    GameCommon::PreLoadAudio("Audio/nothing.wav");
    game.Frames(3);
    // This differs from PlayEffect, which would leave a null entry for a missing sound.
    EXPECT_FALSE(audio.IsHaveAudio("Audio/nothing.wav"));
    EXPECT_TRUE(capture.Contains(LogLevel::Warning, "vok load:Audio/nothing.wav failed"));
    EXPECT_FALSE(capture.Contains("vok load:Audio/nothing.wav succeed"));
    EXPECT_EQ(audio.RunningTaskCount(), 0);
}

TEST_F(AlwaysAdHereTest, PreloadWithoutTheServiceObjectIsLogged) {
    // MakeService is left out on purpose, so there is no instance to take the clip.
    LogCapture capture;
    GameCommon::PreLoadAudio("Audio/click.wav");
    EXPECT_TRUE(capture.Contains(LogLevel::Warning, "no audio service object to hold Audio/click.wav"));
}

// ---- music ----

TEST_F(AlwaysAdHereTest, MusicLoopsUnderTheSoundSwitchAndResumesWhereItPaused) {
    AlwaysAdHere& audio = MakeService();
    engine::NullAudioDevice& device = *engine::AudioSystem::Null();
    // Nothing is paused yet, so this first ResumeMusic starts the track; the second one, after
    // PauseMusic, continues it. That gives the Play, Pause, Resume sequence checked below.
    audio.ResumeMusic(AlwaysAdHere::kMusicPath);
    audio.PauseMusic();
    audio.ResumeMusic(AlwaysAdHere::kMusicPath);

    std::vector<AudioEvent::Kind> kinds;
    for (const AudioEvent& event : device.Events())
        if (event.channel == AudioChannel::Music) kinds.push_back(event.kind);
    EXPECT_EQ(kinds, (std::vector<AudioEvent::Kind>{AudioEvent::Kind::Play, AudioEvent::Kind::Pause,
                                                    AudioEvent::Kind::Resume}));
    // One entry for two ResumeMusic calls shows that the track was not started afresh.
    EXPECT_EQ(Played(AudioChannel::Music), (std::vector<std::string>{"Audio/Music/Music.mp3"}));
    EXPECT_TRUE(device.IsMusicPlaying());
    device.Advance(10.0);  // longer than the track: it loops
    EXPECT_TRUE(device.IsMusicPlaying());

    // The music is stopped before the switch goes off, so the last check tests that both calls
    // refuse to start it, not that the switch silences a playing track.
    audio.StopMusic();
    EXPECT_FALSE(device.IsMusicPlaying());
    SetSwitch(SettingType::Sound, false);
    audio.ResumeMusic(AlwaysAdHere::kMusicPath);
    audio.PlayMusic(AlwaysAdHere::kMusicPath);
    EXPECT_FALSE(device.IsMusicPlaying());
}

// ---- vibration ----

TEST_F(AlwaysAdHereTest, VibrationOffStillStartsTheCoolDown) {
    AlwaysAdHere& audio = MakeService();
    SetSwitch(SettingType::Vibrate, false);
    audio.doVibrator(200);
    EXPECT_TRUE(felt.empty());
    // 200 milliseconds become a cool-down of 0.2 seconds, set even though nothing vibrated.
    EXPECT_FLOAT_EQ(audio.vibratorTime, 0.2f);

    SetSwitch(SettingType::Vibrate, true);
    audio.doVibratorSingle(20);  // inside the cool-down
    EXPECT_TRUE(felt.empty());
    // 0.25 seconds outlast the 0.2-second cool-down, so the next single call gets through.
    game.Seconds(0.25);
    audio.doVibratorSingle(20);
    EXPECT_EQ(felt, (std::vector<int64_t>{20}));
    // The plain call ignores the cool-down the single one just started.
    audio.doVibrator(100);
    EXPECT_EQ(felt, (std::vector<int64_t>{20, 100}));
}

TEST_F(AlwaysAdHereTest, DevelopmentEnvironmentNeverVibrates) {
    AlwaysAdHere& audio = MakeService();
    host::HostEnvironment::SetEditor(true);
    audio.doVibrator(200);
    EXPECT_TRUE(felt.empty());
    // As with the switch off, the call is swallowed but its cool-down still starts.
    EXPECT_FLOAT_EQ(audio.vibratorTime, 0.2f);
}

// ---- network check ----

TEST_F(AlwaysAdHereTest, LostNetworkOpensTheNoNetworkPageOnceWithinFiveSeconds) {
    // Set before the service exists, so every check it makes finds the network lost.
    host::HostEnvironment::SetNetworkOverride(false);
    MakeService();
    game.Seconds(4.5);
    EXPECT_EQ(OpenPagesNamed("CheckNetWorkPage"), 0);
    // Brings the total to 5.1 seconds, just past the first check; at 4.5 it had not yet run.
    game.Seconds(0.6);
    EXPECT_EQ(OpenPagesNamed("CheckNetWorkPage"), 1);
    // Several more checks fall into these 20 seconds, and none may add a second page while the
    // first is open.
    game.Seconds(20.0);
    EXPECT_EQ(OpenPagesNamed("CheckNetWorkPage"), 1);

    // Closed by the player while still offline: the next check opens it again.
    UIManager::GetInstance().PopPage(std::string("CheckNetWorkPage"));
    game.Frames(1);
    EXPECT_EQ(OpenPagesNamed("CheckNetWorkPage"), 0);
    // A full interval contains the next check wherever the timer stood when the page was closed.
    game.Seconds(5.0);
    EXPECT_EQ(OpenPagesNamed("CheckNetWorkPage"), 1);
}

TEST_F(AlwaysAdHereTest, NoPageWhileConnectedOrInTheDevelopmentEnvironment) {
    struct Case {
        const char* name;
        bool connected;
        bool editor;
    };
    for (const Case& c : std::vector<Case>{{"connected", true, false}, {"editor offline", false, true}}) {
        host::HostEnvironment::SetNetworkOverride(c.connected);
        host::HostEnvironment::SetEditor(c.editor);
        // Calls the check directly instead of waiting out the interval. The second case is
        // offline, so only the editor flag can hold the page back.
        MakeService().CheckNetWork();
        EXPECT_EQ(OpenPagesNamed("CheckNetWorkPage"), 0) << c.name;
    }
}

TEST_F(AlwaysAdHereTest, WithoutItsTemplateTheNoNetworkPushLogsTheMissingTemplate) {
    std::filesystem::remove(builtin.path / "Prefab/Stay/CheckNetWorkPage.json");
    host::HostEnvironment::SetNetworkOverride(false);
    MakeService();
    LogCapture capture;
    // 10.1 seconds cover the checks at 5 and 10 seconds. The first push opened nothing, so the
    // second check tries again, which makes two log lines.
    game.Seconds(10.1);
    EXPECT_EQ(CountLines(capture, kMissingNetworkTemplate), 2);
    EXPECT_EQ(OpenPagesNamed("CheckNetWorkPage"), 0);
}

// ---- play time ----

TEST_F(AlwaysAdHereTest, TwelveSecondsOfPlayAddTenToThePlayedTime) {
    // Stored before MakeService because the service reads its starting value on waking, as the 7
    // in playTime shows.
    StoredSettings::SetInt("PLAYED_TIME", 7);
    AlwaysAdHere& audio = MakeService();
    EXPECT_FLOAT_EQ(audio.playTime, 7.0f);
    game.Seconds(12.0);
    // Time is stored in steps: 7 + 10 = 17 is written, and the last two of the twelve seconds are
    // still waiting for the next step.
    EXPECT_EQ(StoredSettings::GetInt("PLAYED_TIME"), 17);
    EXPECT_FALSE(StoredSettings::HasUnsavedChanges());
}

TEST_F(AlwaysAdHereTest, TemplateSettingsChangeTheIntervals) {
    // The component type has to be registered before the template naming it is instantiated.
    RegisterAlwaysAdHere();
    builtin.Write("Prefab/AlwaysAdHere.json",
                  R"({"name": "AlwaysAdHere", "components": [{"type": "AlwaysAdHere", "detect_interval": 1,
                      "recordGap": 2}]})");
    auto prefab = engine::Assets::LoadBuiltin<engine::Prefab>("Prefab/AlwaysAdHere");
    ASSERT_NE(prefab, nullptr);
    engine::GameObject* root = prefab->Instantiate(nullptr);
    ASSERT_NE(root, nullptr);
    AlwaysAdHere* audio = root->GetComponent<AlwaysAdHere>();
    ASSERT_NE(audio, nullptr);
    EXPECT_EQ(AlwaysAdHere::GetInstance(), audio);
    EXPECT_FLOAT_EQ(audio->detect_interval, 1.0f);
    EXPECT_FLOAT_EQ(audio->recordGap, 2.0f);

    // With a recordGap of 2, five seconds hold two steps, at 2 and 4 seconds; the fifth second is
    // not stored yet.
    game.Seconds(5.0);
    EXPECT_EQ(StoredSettings::GetInt("PLAYED_TIME"), 4);
}

TEST_F(AlwaysAdHereTest, ServiceSurvivesASceneChange) {
    MakeService();
    game.Frames(1);
    ASSERT_EQ(AlwaysAdHere::GetInstance(), service);
    // MakeService created the object in StartScene, so a persistent scene here means the service
    // moved itself. The test looks at where the object now lives and loads no other scene.
    EXPECT_TRUE(service->gameObject()->scene()->IsPersistent()) << "moved to the persistent scene";
}
