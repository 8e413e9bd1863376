// The mix limiter alone on made-up signals, and the real mixer on SDL's disk driver rendering a busy
// battle's sounds to a file that is then read back and checked for clipping.
#include "engine/audio/Limiter.h"

#include <gtest/gtest.h>

#include <unistd.h>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <thread>
#include <vector>

#include "engine/audio/AudioSystem.h"
#include "engine/audio/SdlAudioDevice.h"

using namespace engine;

namespace {

constexpr int kRate = 44100;

std::vector<float> Sine(float amplitude, float seconds, float frequency = 440.0f) {
    std::vector<float> samples;
    const int frames = int(seconds * kRate);
    for (int i = 0; i < frames; ++i) {
        const float v = amplitude * std::sin(2.0f * 3.14159265f * frequency * float(i) / kRate);
        samples.push_back(v);
        samples.push_back(v);
    }
    return samples;
}

float Peak(const std::vector<float>& samples, size_t from = 0, size_t to = SIZE_MAX) {
    float peak = 0.0f;
    for (size_t i = from; i < std::min(to, samples.size()); ++i) peak = std::max(peak, std::fabs(samples[i]));
    return peak;
}

}  // namespace

TEST(Limiter, LeavesAQuietMixAloneAndHoldsALoudOneUnderTheCeiling) {
    struct Case {
        float amplitude;
        bool untouched;
    };
    for (Case c :
         {Case{0.3f, true}, Case{0.88f, true}, Case{1.0f, false}, Case{3.6f, false}, Case{20.0f, false}}) {
        SCOPED_TRACE(c.amplitude);
        Limiter limiter(kRate);
        const std::vector<float> input = Sine(c.amplitude, 0.5f);
        std::vector<float> output = input;
        limiter.Process(output.data(), output.size() / 2, 2);
        if (c.untouched) {
            EXPECT_EQ(output, input);
        } else {
            EXPECT_LE(Peak(output), limiter.Ceiling());
            // Limited, not silenced: the loud tone still comes out near the ceiling.
            EXPECT_GT(Peak(output), 0.8f * limiter.Ceiling());
        }
    }
}

TEST(Limiter, RecoversAfterABurstAndSilencesBrokenSamples) {
    Limiter limiter(kRate);
    std::vector<float> mix = Sine(4.0f, 0.05f);
    const size_t burstEnd = mix.size();
    const std::vector<float> after = Sine(0.5f, 1.0f);
    mix.insert(mix.end(), after.begin(), after.end());
    limiter.Process(mix.data(), mix.size() / 2, 2);
    EXPECT_LE(Peak(mix), limiter.Ceiling());
    // Right after the burst the gain is still down; a second later the quiet tone is back at full level.
    EXPECT_LT(Peak(mix, burstEnd, burstEnd + 2 * 441), 0.4f);
    EXPECT_NEAR(Peak(mix, mix.size() - 2 * 4410), 0.5f, 0.01f);

    std::vector<float> broken = {NAN, 0.2f, INFINITY, -INFINITY};
    limiter.Process(broken.data(), 2, 2);
    EXPECT_EQ(broken[0], 0.0f);
    EXPECT_EQ(broken[2], 0.0f);
    EXPECT_EQ(broken[3], 0.0f);
    EXPECT_TRUE(std::isfinite(broken[1]));
}

// Thirty fighters striking, shooting, being hit and dying within two seconds, over the music, at full
// volume: what the mixer hands the sound card never reaches full scale.
TEST(LimiterOnTheDiskDriver, ABusyBattleMixNeverClips) {
    const std::filesystem::path file =
        std::filesystem::temp_directory_path() / ("muster-battle-mix-" + std::to_string(::getpid()) + ".raw");
    setenv("SDL_DISKAUDIOFILE", file.c_str(), 1);
    SdlAudioOptions options;
    options.driver = "disk";
    std::string error;
    auto device = SdlAudioDevice::Open(options, &error);
    ASSERT_NE(device, nullptr) << error;

    auto load = [](const std::string& path) {
        std::ifstream in(std::string(MUSTER_BUILD_DIR) + "/builtin/" + path, std::ios::binary);
        std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        return AudioClip::Load(std::move(bytes), path);
    };
    std::vector<std::shared_ptr<AudioClip>> sounds;
    for (const char* path : {"Audio/sword.wav", "Audio/bow.wav", "Audio/hit.wav", "Audio/die.wav"}) {
        sounds.push_back(load(path));
        ASSERT_NE(sounds.back(), nullptr) << path;
    }
    auto music = load("Audio/Music/Music.mp3");
    ASSERT_NE(music, nullptr);
    device->PlayMusic(music, true, 1.0f);
    // Bursts of ten at once, as when both front rows swing in the same frame.
    for (int burst = 0; burst < 12; ++burst) {
        for (int i = 0; i < 10; ++i)
            device->PlayVoice(sounds[size_t(burst + i) % sounds.size()], 1.0f, false);
        std::this_thread::sleep_for(std::chrono::milliseconds(120));
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    device.reset();
    unsetenv("SDL_DISKAUDIOFILE");

    // The mixer runs in 32-bit float, so the file holds float frames.
    std::ifstream in(file, std::ios::binary);
    std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::filesystem::remove(file);
    std::vector<float> mix(bytes.size() / sizeof(float));
    std::memcpy(mix.data(), bytes.data(), mix.size() * sizeof(float));
    ASSERT_GT(mix.size(), size_t(kRate));  // at least half a second of stereo was rendered

    size_t clipped = 0;
    for (float s : mix) clipped += (!std::isfinite(s) || std::fabs(s) >= 0.999f) ? 1 : 0;
    EXPECT_EQ(clipped, 0u) << "of " << mix.size() << " samples";
    EXPECT_GT(Peak(mix), 0.5f);  // a loud mix, not a silent file
}
