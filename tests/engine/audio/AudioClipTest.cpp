/*
 * Builds WAV, OGG and MP3 files in memory, loads them as clips and checks the format, sample rate,
 * channel count and length read from their headers. Good files share one path: a table of
 * LengthCase rows, each run through ExpectClip. Broken files go through the asset decoder instead
 * and must give null plus a single error that names the path and the reason. The remaining tests
 * check the OGG checksum, on which the built OGG files themselves depend, and how a clip's name is
 * derived from its path.
 */
#include "engine/audio/AudioClip.h"

#include <gtest/gtest.h>

#include "engine/audio/AudioClipProbe.h"
#include "engine/audio/AudioTestFiles.h"
#include "engine/core/Log.h"

using namespace engine;
using namespace audio_test;

namespace {

// One good file and what must be read from it. samples counts per channel, so a stereo file of
// 1000 frames has 1000, not 2000.
struct LengthCase {
    const char* name;
    Bytes bytes;
    AudioFormat format;
    int frequency;
    int channels;
    int64_t samples;
};

void ExpectClip(const LengthCase& c) {
    SCOPED_TRACE(c.name);
    LogCapture log;
    // Load gets its own copy, so c.bytes stays whole for the size comparison below.
    std::shared_ptr<AudioClip> clip = AudioClip::Load(Bytes(c.bytes), std::string("Audio/") + c.name);
    ASSERT_NE(clip, nullptr) << (log.Records().empty() ? "" : log.Records().front().text);
    EXPECT_EQ(clip->Format(), c.format);
    EXPECT_EQ(clip->Frequency(), c.frequency);
    EXPECT_EQ(clip->Channels(), c.channels);
    EXPECT_EQ(clip->Samples(), c.samples);
    // Divided as double and narrowed last, so large sample counts keep their precision: 22050
    // samples at 44100 Hz give 0.5 seconds.
    EXPECT_FLOAT_EQ(clip->Length(), float(double(c.samples) / c.frequency));
    EXPECT_EQ(clip->Bytes().size(), c.bytes.size());
    EXPECT_EQ(log.Count(LogLevel::Error), 0);
}

}  // namespace

TEST(AudioClip, ReadsFormatAndLengthOfWavLayouts) {
    // The last two rows test the chunk walk. A LIST chunk of 5 bytes is followed by a pad byte,
    // which must be skipped to find fmt; a data size of 0xFFFFFFFF must give way to the bytes
    // really present, here 300 frames.
    const LengthCase cases[] = {
        {"pcm16-mono", MakeWav({.frames = 22050}), AudioFormat::Wav, 44100, 1, 22050},
        {"pcm8-stereo", MakeWav({.channels = 2, .frequency = 22050, .bits = 8, .frames = 1000}),
         AudioFormat::Wav, 22050, 2, 1000},
        {"pcm24", MakeWav({.frequency = 48000, .bits = 24, .frames = 4800}), AudioFormat::Wav, 48000, 1,
         4800},
        {"float32-stereo",
         MakeWav({.format = 3, .channels = 2, .frequency = 48000, .bits = 32, .frames = 960}),
         AudioFormat::Wav, 48000, 2, 960},
        {"extensible-pcm",
         MakeWav({.channels = 2, .frequency = 32000, .bits = 16, .frames = 3200, .extensible = true}),
         AudioFormat::Wav, 32000, 2, 3200},
        {"list-chunk-first", MakeWav({.frames = 441, .listChunkFirst = true}), AudioFormat::Wav, 44100, 1,
         441},
        {"streamed-size", MakeWav({.frames = 300, .streamedSize = true}), AudioFormat::Wav, 44100, 1, 300},
    };
    for (const LengthCase& c : cases) ExpectClip(c);
}

TEST(AudioClip, ReadsLengthOfOggStreamsFromTheirLastPosition) {
    Bytes otherStreamInside = MakeOgg(VorbisIdHeader(1, 44100), {44100});
    // A page of another logical stream with a later position must not count.
    Bytes foreign = MakeOggPage(0xBEEF, 0, 999999, 0, Bytes(10, 1));
    // The foreign page goes last in the file, so a reader that took the final page whatever its
    // serial would report 999999 samples instead of 44100.
    otherStreamInside.insert(otherStreamInside.end(), foreign.begin(), foreign.end());
    // Opus positions count at 48 kHz and include the pre-skip, so 48312 - 312 leaves 48000
    // samples.
    const LengthCase cases[] = {
        {"vorbis", MakeOgg(VorbisIdHeader(2, 44100), {4096, 60000, 88200}), AudioFormat::Ogg, 44100, 2,
         88200},
        // -1: no packet ends on the page; the last real position wins.
        {"vorbis-open-page", MakeOgg(VorbisIdHeader(1, 22050), {11025, -1}), AudioFormat::Ogg, 22050, 1,
         11025},
        {"opus", MakeOgg(OpusIdHeader(2, 312), {48312}), AudioFormat::Ogg, 48000, 2, 48000},
        {"two-streams", otherStreamInside, AudioFormat::Ogg, 44100, 1, 44100},
    };
    for (const LengthCase& c : cases) ExpectClip(c);
}

TEST(AudioClip, CountsMp3FramesAndHonoursTheEncoderTag) {
    // An MPEG-1 layer III frame holds 1152 samples and an MPEG-2 one 576. The frame carrying the
    // Info tag holds no sound and is not counted: 20 * 1152 - 576 - 1000 gives 21464.
    const LengthCase cases[] = {
        {"mpeg1", MakeMp3({.frames = 100}), AudioFormat::Mp3, 44100, 1, 100 * 1152},
        {"mpeg2", MakeMp3({.frames = 50, .mpeg2 = true}), AudioFormat::Mp3, 22050, 1, 50 * 576},
        {"id3-and-trailer", MakeMp3({.frames = 10, .id3 = true, .id3v1Trailer = true}), AudioFormat::Mp3,
         44100, 1, 10 * 1152},
        // With the tag, the stored count and the encoder's delay and padding give the exact length.
        {"info-tag", MakeMp3({.frames = 20, .infoTag = true, .tagFrames = 20, .delay = 576, .padding = 1000}),
         AudioFormat::Mp3, 44100, 1, 20 * 1152 - 576 - 1000},
    };
    for (const LengthCase& c : cases) ExpectClip(c);
}

TEST(AudioClip, RejectsBrokenFilesWithALogLineNamingThePath) {
    Bytes badCrc = MakeOgg(VorbisIdHeader(1, 44100), {44100});
    // The first page has a 28-byte header and then the packet, so byte 40 is packet byte 12, the
    // low byte of the sample rate. The page still looks like Vorbis, and the checksum alone gives
    // the damage away.
    badCrc[40] ^= 0xFF;
    Bytes truncatedOgg = MakeOgg(VorbisIdHeader(1, 44100), {44100});
    // The last page is 128 bytes, 28 of header and 100 of packet. Cutting 30 leaves 70 packet
    // bytes where the header promises 100.
    truncatedOgg.resize(truncatedOgg.size() - 30);
    Bytes junkAfterMp3 = MakeMp3({.frames = 5});
    // The filler starts at 5 * 417 = 2085, exactly where the next frame header would be, and 0x11
    // cannot begin a frame sync.
    junkAfterMp3.insert(junkAfterMp3.end(), 300, 0x11);
    Bytes loneSync = {0xFF, 0xFB, 0x90, 0xC4};
    // 2000 bytes reach well past 417, where the next frame should start, so the header is refused
    // for what follows it and not for a short file.
    loneSync.resize(2000, 0x22);  // looks like a frame header, nothing follows

    struct Case {
        const char* name;
        Bytes bytes;
        const char* reason;
    };
    const Case cases[] = {
        {"empty", {}, "empty"},
        {"text", Bytes{'h', 'e', 'l', 'l', 'o'}, "not a WAV, OGG or MP3"},
        {"riff-not-wave",
         [] {
             Bytes b = MakeWav({});
             // Offset 8 is the form type, after "RIFF" and the 4-byte size.
             std::memcpy(b.data() + 8, "AVI ", 4);
             return b;
         }(),
         "not a RIFF WAVE"},
        {"no-fmt",
         [] {
             Bytes b = MakeWav({});
             // Offset 12 is the id of the first chunk. Its size stays valid, so the walk can step
             // over it and reach data without having seen a format.
             std::memcpy(b.data() + 12, "junk", 4);
             return b;
         }(),
         "no fmt chunk"},
        {"no-data",
         [] {
             Bytes b = MakeWav({.frames = 0});
             // With no frames the data chunk is just its 8-byte header at the end, so this removes
             // the chunk entirely. Left in place, it gives the "no samples" case below.
             b.resize(b.size() - 8);
             return b;
         }(),
         "no data chunk"},
        {"no-samples", MakeWav({.frames = 0}), "no samples"},
        {"zero-channels", MakeWav({.channels = 0}), "channel count"},
        {"zero-rate", MakeWav({.frequency = 0}), "sample rate"},
        {"adpcm", MakeWav({.format = 2, .bits = 4}), "unsupported WAV encoding 2"},
        {"12-bit", MakeWav({.bits = 12}), "12 bits"},
        {"block-mismatch", MakeWav({.blockAlignError = 1}), "block size"},
        {"ogg-bad-checksum", badCrc, "checksum"},
        {"ogg-truncated", truncatedOgg, "truncated OGG page"},
        {"ogg-not-vorbis", MakeOgg(Bytes(30, 'x'), {1000}), "neither Vorbis nor Opus"},
        {"ogg-no-audio", MakeOgg(VorbisIdHeader(1, 44100), {}), "no samples"},
        {"mp3-junk-after-frames", junkAfterMp3, "broken MP3 frame"},
        {"mp3-lone-sync", loneSync, "no MP3 frame after"},
        {"mp3-only-id3",
         [] {
             Bytes b = MakeMp3({.frames = 0, .id3 = true});
             return b;
         }(),
         "no MP3 frame"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LogCapture log;
        // The OGG and MP3 cases get a .wav name too and must still fail with their own format's
        // reason, so the kind has to come from the bytes.
        const std::string path = std::string("Audio/") + c.name + ".wav";
        // Through the asset kind, as the loader calls it.
        EXPECT_EQ(AssetDecoder<AudioClip>::Decode(Bytes(c.bytes), path), nullptr);
        // Asserted, because the failure messages below read the first record and need one to
        // exist.
        ASSERT_EQ(log.Count(LogLevel::Error), 1);
        EXPECT_TRUE(log.Contains(LogLevel::Error, path)) << log.Records().front().text;
        EXPECT_TRUE(log.Contains(LogLevel::Error, c.reason)) << log.Records().front().text;
    }
}

TEST(AudioClip, OggChecksumMatchesTheStandardCheckValue) {
    // CRC-32 with polynomial 0x04C11DB7, initial value 0, no reflection, no final xor.
    const std::string_view check = "123456789";
    const Bytes bytes(check.begin(), check.end());
    EXPECT_EQ(audio_probe::OggCrc(bytes), 0x89A1897Fu);
}

TEST(AudioClip, NameIsTheFileNameWithoutFoldersOrExtension) {
    // The dot in the folder "v1.2" must not be taken for an extension, and a backslash separates
    // folders as a slash does.
    const std::pair<const char*, const char*> cases[] = {
        {"Audio/click.wav", "click"},
        {"Audio/Music/Music.mp3", "Music"},
        {"Audio/v1.2/new_compound", "new_compound"},
        {"win.ogg", "win"},
        {"Audio\\hit.wav", "hit"},
    };
    for (const auto& [path, name] : cases) {
        AudioClip clip(path, {}, {AudioFormat::Wav, 1000, 1, 1000});
        EXPECT_EQ(clip.Name(), name) << path;
    }
}
