// The players and sources on the null back end: what is recorded, and how long
// each sound is heard on the device's clock.
#include <gtest/gtest.h>

#include "engine/audio/AudioSource.h"
#include "engine/audio/AudioSystem.h"
#include "engine/audio/EffectPlayer.h"
#include "engine/audio/MusicPlayer.h"
#include "engine/audio/NullAudioDevice.h"
#include "engine/core/Log.h"

using namespace engine;
using Kind = AudioEvent::Kind;

namespace {

// Installs a fresh null device for each test and closes the audio system afterwards, so events,
// clock and voices do not carry over. The players and sources are never given the device; they
// reach it through AudioSystem, while the tests move its clock and read its record.
class NullAudio : public ::testing::Test {
  protected:
    void SetUp() override { device = &AudioSystem::Install(std::make_unique<NullAudioDevice>()); }
    void TearDown() override { AudioSystem::Close(); }

    // A clip of `seconds` at 1 kHz: only its length matters here.
    static std::shared_ptr<AudioClip> Clip(const std::string& path, double seconds) {
        // Empty bytes are enough, as the length comes from the info alone: 0.5 seconds become 500
        // samples at 1000 Hz.
        return std::make_shared<AudioClip>(path, std::vector<uint8_t>{},
                                           AudioClipInfo{AudioFormat::Wav, 1000, 1, int64_t(seconds * 1000)});
    }

    // Reduces the record to the order of commands, for tests where voices and times do not matter.
    std::vector<Kind> Kinds() const {
        std::vector<Kind> kinds;
        for (const AudioEvent& e : device->Events()) kinds.push_back(e.kind);
        return kinds;
    }

    // Not owned: AudioSystem holds the device, and the pointer is dead once TearDown has run.
    NullAudioDevice* device = nullptr;
};

}  // namespace

TEST_F(NullAudio, RecordsOneShotsWithPathChannelVolumeAndTime) {
    EffectPlayer effects;
    const VoiceId first = effects.PlayOneShot(Clip("Audio/click.wav", 0.1), 0.5f);
    device->Advance(0.25);
    const VoiceId second = effects.PlayOneShot(Clip("Audio/coin.wav", 0.4), 3.0f);  // brought down to 1

    // The first clip lasts 0.1 seconds and is over by 0.25, yet no event marks its end. A sound
    // that runs out leaves nothing in the record; only commands do.
    const std::vector<AudioEvent> expected = {
        {Kind::Play, AudioChannel::Effect, "Audio/click.wav", 0.5f, false, 0.0, first},
        {Kind::Play, AudioChannel::Effect, "Audio/coin.wav", 1.0f, false, 0.25, second},
    };
    EXPECT_EQ(device->Events(), expected);
    EXPECT_NE(first, second);
    EXPECT_EQ(device->Played(AudioChannel::Effect),
              (std::vector<std::string>{"Audio/click.wav", "Audio/coin.wav"}));
    EXPECT_TRUE(device->Played(AudioChannel::Music).empty());
}

TEST_F(NullAudio, OverlappingOneShotsEachLastTheirOwnClip) {
    EffectPlayer effects;
    // Starts at 0 and ends at 0.3.
    const VoiceId shortOne = effects.PlayOneShot(Clip("Audio/hit.wav", 0.3));
    device->Advance(0.1);
    const VoiceId longOne = effects.PlayOneShot(Clip("Audio/win.wav", 0.5));  // ends at 0.6

    struct Step {
        double advanceTo;
        bool shortPlaying, longPlaying;
        int count;
    };
    // The times fall on both sides of the two ends, 0.3 and 0.6, and keep clear of the exact
    // moments, where floating-point rounding could decide the result.
    const Step steps[] = {
        {0.2, true, true, 2}, {0.35, false, true, 1}, {0.59, false, true, 1}, {0.61, false, false, 0}};
    for (const Step& s : steps) {
        // Advance takes a duration, so the target time is turned into a difference: the first step
        // moves from 0.1 to 0.2.
        device->Advance(s.advanceTo - device->Now());
        SCOPED_TRACE(s.advanceTo);
        EXPECT_EQ(effects.IsPlaying(shortOne), s.shortPlaying);
        EXPECT_EQ(effects.IsPlaying(longOne), s.longPlaying);
        EXPECT_EQ(effects.PlayingCount(), s.count);
        EXPECT_EQ(effects.IsPlaying(), s.count > 0);
    }
}

TEST_F(NullAudio, StopAllSilencesOnlyThatPlayersEffects) {
    EffectPlayer ui, battle;
    const VoiceId a = ui.PlayOneShot(Clip("Audio/click.wav", 1.0));
    const VoiceId b = ui.PlayOneShot(Clip("Audio/coin.wav", 1.0));
    const VoiceId c = battle.PlayOneShot(Clip("Audio/sword.wav", 1.0));
    EXPECT_TRUE(battle.IsPlaying(c));
    EXPECT_FALSE(ui.IsPlaying(c));  // each answers for its own
    // Drops the three Play events, so that what follows counts the stops alone.
    device->ClearEvents();

    ui.StopAll();
    EXPECT_FALSE(ui.IsPlaying());
    EXPECT_TRUE(battle.IsPlaying());
    ASSERT_EQ(device->Events().size(), 2u);
    // Stops are recorded in the order in which the effects were started.
    EXPECT_EQ(device->Events()[0].voice, a);
    EXPECT_EQ(device->Events()[1].voice, b);
    EXPECT_EQ(Kinds(), (std::vector<Kind>{Kind::Stop, Kind::Stop}));

    // This also outlasts the battle effect, whose natural end adds no event either.
    device->Advance(2.0);
    ui.StopAll();  // nothing left to stop: nothing recorded
    EXPECT_EQ(device->Events().size(), 2u);
}

TEST_F(NullAudio, MusicCommandsAreRecordedOnlyWhenTheyChangeSomething) {
    MusicPlayer music;
    const auto track = Clip("Audio/Music/Music.mp3", 20.0);
    struct Step {
        const char* command;
        std::vector<Kind> recorded;  // by this command
        bool playing, paused;
    };
    // The rows run in order on one player, and each starts from the state the row before it left,
    // so moving or inserting a row changes what the later ones must expect. A paused track reports
    // playing as false.
    const Step steps[] = {
        {"pause", {}, false, false},  // nothing plays yet
        {"resume", {}, false, false},
        {"play", {Kind::Play}, true, false},
        {"resume", {}, true, false},  // not paused
        {"pause", {Kind::Pause}, false, true},
        {"pause", {}, false, true},
        {"resume", {Kind::Resume}, true, false},
        {"play", {Kind::Stop, Kind::Play}, true, false},  // starts over
        {"stop", {Kind::Stop}, false, false},
        {"stop", {}, false, false},
        {"pause", {}, false, false},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.command);
        // Cleared before each command, so that Kinds() holds just what this row caused.
        device->ClearEvents();
        const std::string command = s.command;
        if (command == "play") music.Play(track);
        if (command == "pause") music.Pause();
        if (command == "resume") music.Resume();
        if (command == "stop") music.Stop();
        EXPECT_EQ(Kinds(), s.recorded);
        EXPECT_EQ(music.IsPlaying(), s.playing);
        EXPECT_EQ(music.IsPaused(), s.paused);
        for (const AudioEvent& e : device->Events()) {
            EXPECT_EQ(e.channel, AudioChannel::Music);
            EXPECT_EQ(e.clipPath, "Audio/Music/Music.mp3");
            // Play was given no loop flag, so looping is the music player's own doing.
            EXPECT_TRUE(e.loop);
        }
    }
    // Stopping does not make the player forget its track.
    EXPECT_EQ(music.Clip(), track);
}

TEST_F(NullAudio, PausedSoundsKeepTheirPlaceAndSoundsPlayedOnceEnd) {
    // Effects and music must keep time alike, so the same steps run on both channels.
    for (AudioChannel channel : {AudioChannel::Effect, AudioChannel::Music}) {
        SCOPED_TRACE(channel == AudioChannel::Effect ? "effect" : "music");
        AudioSource source(channel);
        source.SetClip(Clip("Audio/win.wav", 1.0));
        source.Play();
        device->Advance(0.6);
        source.Pause();
        device->Advance(5.0);  // paused time does not count
        source.UnPause();
        // 0.6 + 0.3 = 0.9 seconds heard of a 1-second clip, so it still plays; the next 0.2 bring
        // it to 1.1 and it ends.
        device->Advance(0.3);
        EXPECT_TRUE(source.IsPlaying());
        device->Advance(0.2);
        EXPECT_FALSE(source.IsPlaying());
        // A sound that ran out is neither playing nor paused, so UnPause has nothing to bring
        // back.
        EXPECT_FALSE(source.IsPaused());

        source.SetLoop(true);
        source.Play();
        device->Advance(100.0);
        EXPECT_TRUE(source.IsPlaying());
        // A loop has no end of its own, so it is stopped before the source goes away.
        source.Stop();
    }
}

TEST_F(NullAudio, APlayerLeavesAloneTheTrackAnotherOneStarted) {
    MusicPlayer menu, battle;
    menu.Play(Clip("Audio/Music/Music.mp3", 20.0));
    // There is one music stream, so this takes it over from menu. From here on, menu's commands
    // must not touch the device.
    battle.Play(Clip("Audio/Music/Battle.mp3", 20.0));
    EXPECT_FALSE(menu.IsPlaying());
    menu.Pause();
    menu.Stop();
    menu.SetVolume(0.1f);
    EXPECT_TRUE(battle.IsPlaying());
    // menu's 0.1 has not reached the device, which is still at battle's full volume.
    EXPECT_FLOAT_EQ(device->MusicVolume(), 1.0f);

    battle.SetVolume(0.25f);  // at once, and for the next track too
    EXPECT_FLOAT_EQ(device->MusicVolume(), 0.25f);
    battle.Play(Clip("Audio/Music/Music.mp3", 20.0));
    // The volume belongs to the player and not to the track, so the new Play event already carries
    // 0.25.
    EXPECT_FLOAT_EQ(device->Events().back().volume, 0.25f);
}

TEST_F(NullAudio, SourcePlayRestartsItsClipWhileOneShotsOverlap) {
    AudioSource source;
    source.SetClip(Clip("Audio/wheel.wav", 1.0));
    source.SetVolume(0.8f);
    source.Play();
    device->Advance(0.5);
    source.Play();  // cuts the first play
    source.PlayOneShot(Clip("Audio/reward.wav", 2.0), 0.5f);

    // The second Play first stops the running voice, while the one-shot stops nothing.
    ASSERT_EQ(Kinds(), (std::vector<Kind>{Kind::Play, Kind::Stop, Kind::Play, Kind::Play}));
    const auto& events = device->Events();
    // The Stop carries the id of the first Play, which shows that the old voice was cut and not
    // the new one.
    EXPECT_EQ(events[0].voice, events[1].voice);
    EXPECT_FLOAT_EQ(events[2].volume, 0.8f);
    EXPECT_EQ(events[3].clipPath, "Audio/reward.wav");
    EXPECT_FLOAT_EQ(events[3].volume, 0.4f);  // the source's volume times the scale
    // The restarted clip and the one-shot; the voice that was cut no longer counts.
    EXPECT_EQ(device->PlayingVoiceCount(), 2);

    // The clock is now at 2.0. The clip restarted at 0.5 and ended at 1.5, while the one-shot runs
    // from 0.5 to 2.5; the next step goes to 2.6, past both.
    device->Advance(1.5);  // the clip has ended, the one-shot still sounds
    EXPECT_TRUE(source.IsPlaying());
    device->Advance(0.6);
    EXPECT_FALSE(source.IsPlaying());
}

TEST_F(NullAudio, SourceStopPauseAndDestructionReachTheClipAndItsOneShots) {
    {
        // The inner block ends the source's life while the device is still there to record what
        // its destructor does.
        AudioSource source;
        source.SetClip(Clip("Audio/wheel.wav", 1.0));
        source.SetLoop(true);
        source.Play();
        source.PlayOneShot(Clip("Audio/click.wav", 5.0));

        source.Pause();  // the clip only
        EXPECT_TRUE(source.IsPaused());
        EXPECT_TRUE(source.IsPlaying());  // the one-shot still sounds
        source.UnPause();
        source.SetVolume(0.3f);
        // The first event is the Play of the looping clip, and its voice id is still good after
        // the pause and resume. The new volume must reach a voice that is already sounding.
        EXPECT_FLOAT_EQ(device->VoiceVolume(device->Events().front().voice), 0.3f);

        source.Stop();
        EXPECT_FALSE(source.IsPlaying());
        // Unlike Pause, Stop also ends the one-shot, which had its full 5 seconds left as the
        // clock has not moved.
        EXPECT_EQ(device->PlayingVoiceCount(), 0);

        source.Play();
        device->Advance(50.0);  // a loop plays on
        EXPECT_TRUE(source.IsPlaying());
        // Leaves the Stop sent by the destructor as the sole event after the block.
        device->ClearEvents();
    }
    EXPECT_EQ(Kinds(), (std::vector<Kind>{Kind::Stop}));  // gone with its source
    EXPECT_EQ(device->PlayingVoiceCount(), 0);
}

TEST_F(NullAudio, MusicSourcePlaysOnTheMusicStream) {
    AudioSource source(AudioChannel::Music);
    source.SetClip(Clip("Audio/Music/Music.mp3", 20.0));
    source.SetLoop(true);
    source.SetVolume(0.6f);
    // Loop and volume are set before this, because the Play event records them as they are when
    // the sound starts.
    source.Play();
    source.Pause();
    EXPECT_TRUE(source.IsPaused());
    // False here, unlike the paused effect source with a one-shot still running, because nothing
    // else of this source sounds.
    EXPECT_FALSE(source.IsPlaying());
    source.UnPause();
    EXPECT_TRUE(source.IsPlaying());
    source.Stop();

    ASSERT_EQ(Kinds(), (std::vector<Kind>{Kind::Play, Kind::Pause, Kind::Resume, Kind::Stop}));
    for (const AudioEvent& e : device->Events()) EXPECT_EQ(e.channel, AudioChannel::Music);
    EXPECT_TRUE(device->Events().front().loop);
    EXPECT_FLOAT_EQ(device->Events().front().volume, 0.6f);
}

TEST_F(NullAudio, PlayingWithoutAClipWarnsAndPlaysNothing) {
    LogCapture log;
    AudioSource source;
    source.Play();
    source.PlayOneShot(nullptr);
    EffectPlayer effects;
    EXPECT_EQ(effects.PlayOneShot(nullptr), kNoVoice);
    MusicPlayer music;
    music.Play(nullptr);

    EXPECT_TRUE(device->Events().empty());
    EXPECT_FALSE(source.IsPlaying() || effects.IsPlaying() || music.IsPlaying());
    // One warning for each of the four calls above. A missing clip is no error and must not stop
    // the game.
    EXPECT_EQ(log.Count(LogLevel::Warning), 4);
    EXPECT_EQ(log.Count(LogLevel::Error), 0);
}

TEST(AudioSystem, GivesASilentDeviceUntilOneIsOpenedAndForgetsVoicesOfTheOldOne) {
    // Starts from a closed system, so that the next line really asks for a device before one was
    // opened.
    AudioSystem::Close();
    EXPECT_EQ(AudioSystem::Device().BackendName(), "null");  // asked before any Open

    // 10000 samples at 1000 Hz are 10 seconds, and the clock is never advanced here. A voice that
    // stops playing below has therefore been forgotten, not run out.
    auto clip = std::make_shared<AudioClip>("Audio/win.wav", std::vector<uint8_t>{},
                                            AudioClipInfo{AudioFormat::Wav, 1000, 1, 10000});
    EffectPlayer effects;
    MusicPlayer music;
    AudioSystem::Open(AudioBackend::Null);
    const VoiceId oldVoice = effects.PlayOneShot(clip);
    music.Play(clip);

    // Replaces the device while both players still hold voice ids from the old one.
    NullAudioDevice& fresh = AudioSystem::Install(std::make_unique<NullAudioDevice>());
    EXPECT_EQ(AudioSystem::Null(), &fresh);
    // Played on the device directly, so neither player knows this voice. It would be hit only if
    // an old id matched it, which is why ids must not start again with a new device.
    const VoiceId newVoice = fresh.PlayVoice(clip, 1.0f, false);
    EXPECT_NE(oldVoice, newVoice);  // ids are unique across devices
    EXPECT_FALSE(effects.IsPlaying(oldVoice));
    EXPECT_FALSE(music.IsPlaying());
    effects.StopAll();  // stale ids stop nothing on the new device
    music.Stop();
    EXPECT_TRUE(fresh.IsVoicePlaying(newVoice));
    AudioSystem::Close();
}

TEST_F(NullAudio, ALongRunKeepsOnlyTheLatestEvents) {
    // Headless games play for hours: the record must not grow with them.
    EffectPlayer effects;
    const auto clip = Clip("Audio/hit.wav", 0.01);
    VoiceId last = kNoVoice;
    // Three times the limit, so the record has to drop old events along the way. Each clip lasts
    // 0.01 and the clock moves 0.02, so voices do not pile up and each turn adds a single Play
    // event.
    for (std::size_t i = 0; i < 3 * NullAudioDevice::kMaxEvents; ++i) {
        last = effects.PlayOneShot(clip, 1.0f);
        device->Advance(0.02);
    }
    // Asserted first, because back() below needs at least one event.
    ASSERT_FALSE(device->Events().empty());
    EXPECT_LE(device->Events().size(), NullAudioDevice::kMaxEvents);
    // Old events may be dropped in blocks, but at least half the limit must remain, so recent
    // history is still there to read.
    EXPECT_GE(device->Events().size(), NullAudioDevice::kMaxEvents / 2);
    // The newest event must survive the trimming; the old ones are what goes.
    EXPECT_EQ(device->Events().back().voice, last);
    for (std::size_t i = 1; i < device->Events().size(); ++i)
        ASSERT_LE(device->Events()[i - 1].time, device->Events()[i].time) << "oldest first";
}
