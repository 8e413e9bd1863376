// The mixer back end on SDL's dummy driver (no sound card needed: it consumes
// the mix in real time) and its fallback when no device opens. Only loops and
// long clips are asked whether they still play, so no answer depends on speed.
#include "engine/audio/SdlAudioDevice.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <optional>
#include <stdexcept>
#include <string>

#include "engine/audio/AudioSystem.h"
#include "engine/audio/AudioTestFiles.h"
#include "engine/audio/EffectPlayer.h"
#include "engine/audio/MusicPlayer.h"
#include "engine/core/Log.h"

using namespace engine;
using namespace audio_test;

namespace {

// Sets an environment variable for one test and puts the old value back.
class ScopedEnv {
  public:
    // The name is kept as a bare pointer, so it must outlive the guard; the string literals passed
    // here do. The old value is copied into a std::string before setenv runs, because setenv may
    // invalidate the pointer that getenv returned.
    ScopedEnv(const char* name, const char* value) : name(name) {
        if (const char* old = std::getenv(name)) previous = old;
        setenv(name, value, 1);
    }
    ~ScopedEnv() {
        if (previous) {
            // An unset variable is not the same as one set to nothing, so the optional records
            // which it was: with no earlier value the variable is removed again.
            setenv(name, previous->c_str(), 1);
        } else {
            unsetenv(name);
        }
    }

  private:
    const char* name;
    std::optional<std::string> previous;
};

// Reads an asset from the build tree. A file that cannot be opened gives an empty byte vector here
// and no exception, so callers have to check the returned pointer before they play the clip.
std::shared_ptr<AudioClip> BuiltClip(const std::string& path) {
    std::ifstream in(std::string(MUSTER_BUILD_DIR) + "/builtin/" + path, std::ios::binary);
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return AudioClip::Load(std::move(bytes), path);
}

// Silence, long enough never to end during a test.
std::shared_ptr<AudioClip> LongClip(const std::string& path) {
    // 8000 * 120 = 960000 frames at 8000 Hz play for 120 seconds. One byte per sample and the low
    // rate keep the buffer small.
    return AudioClip::Load(MakeWav({.frequency = 8000, .bits = 8, .frames = 8000 * 120}), path);
}

// The order of events matters: the driver member is built before the test body runs, so Open
// already sees the dummy driver. TearDown closes the device before that member is destroyed and
// the variable goes back.
class SdlAudio : public ::testing::Test {
  protected:
    void TearDown() override { AudioSystem::Close(); }
    ScopedEnv driver{"SDL_AUDIODRIVER", "dummy"};
};

}  // namespace

TEST_F(SdlAudio, OpensTheDummyDriverAndPlaysEffectsAndMusic) {
    LogCapture log;
    AudioDevice& device = AudioSystem::Open(AudioBackend::Sdl);
    // This has to be an ASSERT: when no device opens, Open hands back a device of another type,
    // and the static_cast below would then be invalid.
    ASSERT_EQ(device.BackendName(), "sdl");
    EXPECT_EQ(static_cast<SdlAudioDevice&>(device).DriverName(), "dummy");

    auto click = BuiltClip("Audio/click.wav");
    auto wheel = BuiltClip("Audio/wheel.wav");
    auto music = BuiltClip("Audio/Music/Music.mp3");
    ASSERT_TRUE(click && wheel && music);

    EffectPlayer effects;
    EXPECT_NE(effects.PlayOneShot(click), kNoVoice);
    EXPECT_NE(effects.PlayOneShot(click, 0.5f), kNoVoice);  // overlapping, decoded once

    const VoiceId loop = device.PlayVoice(wheel, 0.7f, true);
    ASSERT_NE(loop, kNoVoice);
    // Paused and playing exclude each other: a paused voice answers only to IsVoicePaused, and a
    // stopped one answers to neither.
    EXPECT_TRUE(device.IsVoicePlaying(loop));
    device.PauseVoice(loop);
    EXPECT_TRUE(device.IsVoicePaused(loop));
    EXPECT_FALSE(device.IsVoicePlaying(loop));
    device.ResumeVoice(loop);
    EXPECT_TRUE(device.IsVoicePlaying(loop));
    device.StopVoice(loop);
    EXPECT_FALSE(device.IsVoicePlaying(loop) || device.IsVoicePaused(loop));

    // The player goes through the same states as the loop above, here by way of MusicPlayer
    // instead of a voice id.
    MusicPlayer player;
    player.SetVolume(0.4f);
    player.Play(music, true);
    EXPECT_TRUE(player.IsPlaying());
    player.Pause();
    EXPECT_TRUE(player.IsPaused());
    EXPECT_FALSE(player.IsPlaying());
    player.Resume();
    EXPECT_TRUE(player.IsPlaying());
    player.Stop();
    EXPECT_FALSE(player.IsPlaying() || player.IsPaused());

    // The capture was created before Open, so these counts cover opening the device as well as all
    // the playing, and the Info line written while opening can be found.
    EXPECT_EQ(log.Count(LogLevel::Error), 0);
    EXPECT_EQ(log.Count(LogLevel::Warning), 0);
    EXPECT_TRUE(log.Contains(LogLevel::Info, "driver dummy"));
}

TEST_F(SdlAudio, OneShotsBeyondTheVoiceLimitReplaceTheOldestButNeverALoop) {
    SdlAudioOptions twoVoices;
    twoVoices.voices = 2;
    AudioDevice& device = AudioSystem::Open(AudioBackend::Sdl, twoVoices);
    ASSERT_EQ(device.BackendName(), "sdl");
    auto clip = LongClip("Audio/long.wav");

    // With two voices the third one-shot needs a place, and the oldest has to give way. The first
    // id must then read as not playing, even though the clip that replaced it is the same one.
    const VoiceId first = device.PlayVoice(clip, 1.0f, false);
    const VoiceId second = device.PlayVoice(clip, 1.0f, false);
    const VoiceId third = device.PlayVoice(clip, 1.0f, false);
    EXPECT_FALSE(device.IsVoicePlaying(first));
    EXPECT_TRUE(device.IsVoicePlaying(second));
    EXPECT_TRUE(device.IsVoicePlaying(third));

    // Both voices are freed first, so the two loops can take them and leave nothing that a
    // one-shot may replace.
    device.StopAllVoices();
    const VoiceId loopA = device.PlayVoice(clip, 1.0f, true);
    const VoiceId loopB = device.PlayVoice(clip, 1.0f, true);
    LogCapture log;
    // With both voices held by loops the new sound is the one dropped: the caller gets kNoVoice
    // and the warning names the clip.
    EXPECT_EQ(device.PlayVoice(clip, 1.0f, false), kNoVoice);
    EXPECT_TRUE(log.Contains(LogLevel::Warning, "Audio/long.wav was not played"));
    EXPECT_TRUE(device.IsVoicePlaying(loopA) && device.IsVoicePlaying(loopB));
}

TEST_F(SdlAudio, AClipTheMixerCannotDecodeIsLoggedOnceAndPlaysNothing) {
    AudioDevice& device = AudioSystem::Open(AudioBackend::Sdl);
    ASSERT_EQ(device.BackendName(), "sdl");
    // Its headers are sound, but there is no Vorbis data behind them.
    auto hollow = AudioClip::Load(MakeOgg(VorbisIdHeader(1, 44100), {44100}), "Audio/hollow.ogg");
    // Loading succeeds, so the failure can only appear later, when the mixer is asked to play the
    // clip.
    ASSERT_NE(hollow, nullptr);

    LogCapture log;
    // Both attempts fail, yet only one error is counted, so a sound triggered over and over does
    // not flood the log.
    EXPECT_EQ(device.PlayVoice(hollow, 1.0f, false), kNoVoice);
    EXPECT_EQ(device.PlayVoice(hollow, 1.0f, false), kNoVoice);
    EXPECT_EQ(log.Count(LogLevel::Error), 1);
    EXPECT_TRUE(log.Contains(LogLevel::Error, "cannot decode Audio/hollow.ogg"));

    // Clearing the log lets the music message be checked by itself. It must appear although the
    // same clip has already failed as an effect.
    log.Clear();
    EXPECT_EQ(device.PlayMusic(hollow, true, 1.0f), kNoVoice);
    EXPECT_TRUE(log.Contains(LogLevel::Error, "cannot decode music Audio/hollow.ogg"));
    EXPECT_FALSE(device.IsMusicPlaying());
}

TEST_F(SdlAudio, ASecondOpenDeviceIsAProgrammingError) {
    // Opened directly and not through AudioSystem, so this pointer owns the device and reset() is
    // what allows the next Open.
    auto device = SdlAudioDevice::Open();
    ASSERT_NE(device, nullptr);
    EXPECT_THROW(SdlAudioDevice::Open(), std::logic_error);
    device.reset();
    EXPECT_NE(SdlAudioDevice::Open(), nullptr);  // free again once closed
}

// A plain TEST without the fixture, because each case sets SDL_AUDIODRIVER itself and closes its
// own device.
TEST(SdlAudioFallback, NoDeviceMeansOneWarningAndSilentPlay) {
    struct Case {
        const char* name;
        const char* environment;  // SDL_AUDIODRIVER
        std::string option;       // SdlAudioOptions::driver
    };
    // In the second case the environment names a driver that would open, so falling back there
    // proves that the option takes precedence.
    const Case cases[] = {
        {"driver from the environment", "no-such-driver", ""},
        {"driver from the options", "dummy", "no-such-driver"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScopedEnv env("SDL_AUDIODRIVER", c.environment);
        LogCapture log;
        // Open returns a reference even when the sound device fails, so callers need no separate
        // path for a machine without sound.
        AudioDevice& device = AudioSystem::Open(AudioBackend::Sdl, {.driver = c.option});
        EXPECT_EQ(device.BackendName(), "null");
        ASSERT_EQ(log.Count(LogLevel::Warning), 1);
        EXPECT_TRUE(log.Contains(LogLevel::Warning, "no sound device could be opened"));
        EXPECT_TRUE(log.Contains(LogLevel::Warning, "no-such-driver"));
        EXPECT_TRUE(log.Contains(LogLevel::Warning, "plays silently"));

        // The game goes on: sounds are accepted and heard by nobody.
        EffectPlayer effects;
        EXPECT_NE(effects.PlayOneShot(LongClip("Audio/long.wav")), kNoVoice);
        EXPECT_TRUE(effects.IsPlaying());
        // Closed inside the loop, while the case's environment is still set, so that the next case
        // opens a device afresh.
        AudioSystem::Close();
    }
}
