// Sections: byte helpers; WAV (RIFF chunks); OGG (pages, Vorbis and Opus
// identification headers); MP3 (ID3v2, frame headers, Xing/LAME tag).
#include "engine/audio/AudioClipProbe.h"

#include <array>
#include <cstring>
#include <optional>

namespace engine::audio_probe {
namespace {

// ---- byte helpers ------------------------------------------------------------

uint32_t Le16(const uint8_t* p) {
    // Reads without a bounds check, like the three readers below: the caller must know that the
    // bytes are there.
    return p[0] | (p[1] << 8);
}
uint32_t Le32(const uint8_t* p) {
    // Each byte is widened before its shift; as a plain int, a byte of 0x80 or more shifted by 24
    // would reach the sign bit.
    return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}
uint64_t Le64(const uint8_t* p) {
    return uint64_t(Le32(p)) | (uint64_t(Le32(p + 4)) << 32);
}
uint32_t Be32(const uint8_t* p) {
    return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | uint32_t(p[3]);
}

// Checks the bounds itself, so a tag that would run past the end gives false and callers need no
// size test first.
bool HasTag(std::span<const uint8_t> bytes, size_t at, std::string_view tag) {
    return at + tag.size() <= bytes.size() && std::memcmp(bytes.data() + at, tag.data(), tag.size()) == 0;
}

std::string At(std::string_view what, size_t offset) {
    return std::string(what) + " at byte " + std::to_string(offset);
}

// ---- WAV ---------------------------------------------------------------------

constexpr uint32_t kWavPcm = 1;
constexpr uint32_t kWavFloat = 3;
// Marks a longer fmt chunk that carries the real format code further in; ProbeWav swaps it for
// that code before it checks the encoding.
constexpr uint32_t kWavExtensible = 0xFFFE;

// ---- OGG ---------------------------------------------------------------------

constexpr std::array<uint32_t, 256> MakeOggCrcTable() {
    std::array<uint32_t, 256> table{};
    for (uint32_t i = 0; i < 256; ++i) {
        // The index starts in the top byte and is pushed out over eight shifts, highest bit first.
        // Entry 0 is therefore 0 and entry 1 is the polynomial itself.
        uint32_t r = i << 24;
        for (int bit = 0; bit < 8; ++bit) r = (r & 0x80000000u) ? (r << 1) ^ 0x04C11DB7u : r << 1;
        table[i] = r;
    }
    return table;
}
constexpr std::array<uint32_t, 256> kOggCrcTable = MakeOggCrcTable();

// Takes the running value, so a page can be summed in pieces: feeding two spans in turn gives the
// same result as feeding them joined. ProbeOgg needs this to replace the checksum field with
// zeros.
uint32_t OggCrcUpdate(uint32_t crc, std::span<const uint8_t> bytes) {
    for (uint8_t b : bytes) crc = (crc << 8) ^ kOggCrcTable[((crc >> 24) ^ b) & 0xFF];
    return crc;
}

// ---- MP3 ---------------------------------------------------------------------

struct Mp3Frame {
    int version = 0;  // 1, 2, or 25 for MPEG 2.5
    int layer = 0;    // 1..3
    int frequency = 0;
    int channels = 0;
    size_t length = 0;  // bytes, header included
    int samples = 0;    // per channel
};

// Kilobits per second by [version 1 or 2][layer - 1][index].
constexpr int kBitrates[2][3][16] = {
    {{0, 32, 64, 96, 128, 160, 192, 224, 256, 288, 320, 352, 384, 416, 448, -1},
     {0, 32, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 384, -1},
     {0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, -1}},
    {{0, 32, 48, 56, 64, 80, 96, 112, 128, 144, 160, 176, 192, 224, 256, -1},
     {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160, -1},
     {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160, -1}},
};

// Decodes the four header bytes at `at`, or returns nullopt when they are not a usable frame
// header. FF FB 90 00 gives MPEG 1, layer 3, 128 kbps, 44100 Hz and two channels, with a length of
// 144 * 128000 / 44100 = 417 bytes. The frame's body may still run past the end of the bytes; that
// is not tested here.
std::optional<Mp3Frame> ParseMp3Header(std::span<const uint8_t> bytes, size_t at) {
    if (at + 4 > bytes.size()) return std::nullopt;
    const uint8_t* h = bytes.data() + at;
    if (h[0] != 0xFF || (h[1] & 0xE0) != 0xE0) return std::nullopt;
    const int versionBits = (h[1] >> 3) & 3;
    const int layerBits = (h[1] >> 1) & 3;
    const int bitrateIndex = h[2] >> 4;
    const int rateIndex = (h[2] >> 2) & 3;
    // These values are reserved. Refusing them also keeps the lookups below in range: layer bits 0
    // would give layer 4, and rate index 3 lies past the end of kRates.
    if (versionBits == 1 || layerBits == 0 || rateIndex == 3) return std::nullopt;
    Mp3Frame f;
    f.version = versionBits == 3 ? 1 : versionBits == 2 ? 2 : 25;
    f.layer = 4 - layerBits;
    const int kbps = kBitrates[f.version == 1 ? 0 : 1][f.layer - 1][bitrateIndex];
    if (kbps <= 0) return std::nullopt;  // free format or a bad index: not something we play
    static constexpr int kRates[3] = {44100, 48000, 32000};
    // MPEG 2 halves the MPEG 1 rates and 2.5 quarters them: 44100 becomes 22050 or 11025.
    f.frequency = kRates[rateIndex] / (f.version == 1 ? 1 : f.version == 2 ? 2 : 4);
    // Mode 3 is mono; the other three modes all carry two channels.
    f.channels = (h[3] >> 6) == 3 ? 1 : 2;
    const int padding = (h[2] >> 1) & 1;
    const int bitrate = kbps * 1000;
    if (f.layer == 1) {
        f.samples = 384;
        // Layer 1 counts in units of four bytes, so the padding is added before the
        // multiplication: 384 kbps at 48000 Hz gives 96 units, or 384 bytes.
        f.length = size_t((12 * bitrate / f.frequency + padding) * 4);
    } else if (f.layer == 2 || f.version == 1) {
        f.samples = 1152;
        f.length = size_t(144 * bitrate / f.frequency + padding);
    } else {
        // Layer 3 of MPEG 2 and 2.5 holds half as many samples per frame, so the length factor is
        // halved too: 64 kbps at 22050 Hz gives 208 bytes before padding.
        f.samples = 576;
        f.length = size_t(72 * bitrate / f.frequency + padding);
    }
    return f;
}

// Recognizes tags that stand after the audio. ProbeMp3 takes one as the proper end of the stream,
// where other bytes that are not a frame are an error.
bool IsMp3Trailer(std::span<const uint8_t> bytes, size_t at) {
    return HasTag(bytes, at, "TAG") || HasTag(bytes, at, "APETAGEX") || HasTag(bytes, at, "LYRICSBEGIN");
}

// The Xing/Info tag a VBR or LAME-encoded file carries in its first frame:
// the exact frame count and, from LAME, the encoder delay and padding, which
// give the sample-exact length gapless decoders play.
struct XingTag {
    // -1 means that the tag gives no count; ProbeMp3 then relies on the frames it counted itself.
    int64_t frames = -1;
    int delay = 0;
    int padding = 0;
};

std::optional<XingTag> ParseXing(std::span<const uint8_t> bytes, size_t frameAt, const Mp3Frame& f) {
    if (f.layer != 3) return std::nullopt;
    // The tag sits behind the header and the side information, whose size depends on version and
    // channels. In an MPEG 1 stereo frame it starts 4 + 32 = 36 bytes in.
    const size_t sideInfo = f.version == 1 ? (f.channels == 1 ? 17 : 32) : (f.channels == 1 ? 9 : 17);
    size_t at = frameAt + 4 + sideInfo;
    const size_t end = std::min(bytes.size(), frameAt + f.length);
    if (!(HasTag(bytes, at, "Xing") || HasTag(bytes, at, "Info")) || at + 8 > end) return std::nullopt;
    const uint32_t flags = Be32(bytes.data() + at + 4);
    at += 8;
    XingTag tag;
    if (flags & 1) {
        if (at + 4 > end) return std::nullopt;
        tag.frames = Be32(bytes.data() + at);
        at += 4;
    }
    // The byte count, the 100-byte seek table and the quality value are present only when their
    // flags are set. They must be stepped over for `at` to land on the encoder's name.
    if (flags & 2) at += 4;
    if (flags & 4) at += 100;
    if (flags & 8) at += 4;
    if ((HasTag(bytes, at, "LAME") || HasTag(bytes, at, "Lavc") || HasTag(bytes, at, "Lavf")) &&
        at + 24 <= end) {
        // Two 12-bit numbers share three bytes: 24 04 50 gives a delay of 0x240 = 576 and a
        // padding of 0x450 = 1104. Without one of the names above, both stay 0.
        const uint8_t* d = bytes.data() + at + 21;
        tag.delay = (d[0] << 4) | (d[1] >> 4);
        tag.padding = ((d[1] & 0x0F) << 8) | d[2];
    }
    return tag;
}

}  // namespace

uint32_t OggCrc(std::span<const uint8_t> bytes) {
    return OggCrcUpdate(0, bytes);
}

// Chooses the parser by the leading bytes, so a wrong file extension does not matter. The empty
// test can come last because the checks before it all fail on an empty span.
ProbeResult Probe(std::span<const uint8_t> bytes) {
    if (HasTag(bytes, 0, "RIFF")) return ProbeWav(bytes);
    if (HasTag(bytes, 0, "OggS")) return ProbeOgg(bytes);
    if (HasTag(bytes, 0, "ID3") || ParseMp3Header(bytes, 0)) return ProbeMp3(bytes);
    if (bytes.empty()) return std::string("the file is empty");
    return std::string("not a WAV, OGG or MP3 file");
}

ProbeResult ProbeWav(std::span<const uint8_t> bytes) {
    if (!HasTag(bytes, 0, "RIFF") || !HasTag(bytes, 8, "WAVE")) return std::string("not a RIFF WAVE file");
    std::optional<uint32_t> formatTag;
    uint32_t channels = 0, frequency = 0, blockAlign = 0, bits = 0;
    std::optional<uint64_t> dataSize;
    size_t at = 12;
    // Chunks may come in different orders, unknown ones are skipped, and a repeated one replaces
    // the earlier values. That is why the values are judged only after the loop.
    while (at + 8 <= bytes.size()) {
        const uint8_t* chunk = bytes.data() + at;
        const uint64_t size = Le32(chunk + 4);
        const size_t body = at + 8;
        const uint64_t available = bytes.size() - body;
        if (HasTag(bytes, at, "fmt ")) {
            // The declared size is the file's claim; the available size is what keeps the reads
            // below inside the buffer.
            if (size < 16 || available < 16) return At("short fmt chunk", at);
            const uint8_t* f = bytes.data() + body;
            formatTag = Le16(f);
            channels = Le16(f + 2);
            frequency = Le32(f + 4);
            blockAlign = Le16(f + 12);
            bits = Le16(f + 14);
            if (*formatTag == kWavExtensible) {
                if (size < 40 || available < 40) return At("short extensible fmt chunk", at);
                formatTag = Le16(f + 24);  // the sub-format GUID starts with the plain format code
            }
        } else if (HasTag(bytes, at, "data")) {
            // Streamed files leave the size at its maximum: the data runs to the end.
            dataSize = std::min(size, available);
        }
        // Chunks are padded to an even size, so a chunk of 5 bytes is followed by one filler byte.
        at = body + size + (size & 1);
    }
    if (!formatTag) return std::string("no fmt chunk");
    if (*formatTag != kWavPcm && *formatTag != kWavFloat) {
        return "unsupported WAV encoding " + std::to_string(*formatTag) + " (PCM or float only)";
    }
    if (channels < 1 || channels > 8) return "bad channel count " + std::to_string(channels);
    if (frequency < 1000 || frequency > 384000) return "bad sample rate " + std::to_string(frequency);
    const bool bitsOk = *formatTag == kWavPcm ? (bits == 8 || bits == 16 || bits == 24 || bits == 32)
                                              : (bits == 32 || bits == 64);
    if (!bitsOk) return std::to_string(bits) + " bits per sample not supported";
    // The length is a division by blockAlign, so it must agree with the other fields: 16-bit
    // stereo needs 2 * 16 / 8 = 4. After the checks above it cannot be zero here.
    if (blockAlign != channels * bits / 8) return "block size does not match channels and bits";
    if (!dataSize) return std::string("no data chunk");
    if (*dataSize < blockAlign) return std::string("no samples");
    AudioClipInfo info;
    info.format = AudioFormat::Wav;
    info.frequency = int(frequency);
    info.channels = int(channels);
    // 176400 data bytes in blocks of 4 give 44100 samples per channel; an incomplete last block is
    // dropped.
    info.samples = int64_t(*dataSize / blockAlign);
    return info;
}

// Walks the file page by page, taking rate and channels from the first page and the length from
// the last position in the same stream. One damaged page fails the whole probe, even if it belongs
// to another stream.
ProbeResult ProbeOgg(std::span<const uint8_t> bytes) {
    std::optional<uint32_t> serial;
    AudioClipInfo info;
    info.format = AudioFormat::Ogg;
    int64_t preSkip = 0;
    int64_t lastGranule = -1;
    size_t at = 0;
    while (at < bytes.size()) {
        if (!HasTag(bytes, at, "OggS") || at + 27 > bytes.size()) return At("broken OGG page", at);
        const uint8_t* page = bytes.data() + at;
        if (page[4] != 0) return At("unknown OGG version", at);
        const size_t segments = page[26];
        if (at + 27 + segments > bytes.size()) return At("truncated OGG page", at);
        size_t bodySize = 0;
        // The body size is the sum of the segment sizes: 255, 255 and 10 make 520 bytes. The size
        // table was checked against the end before this loop reads it.
        for (size_t i = 0; i < segments; ++i) bodySize += page[27 + i];
        const size_t pageSize = 27 + segments + bodySize;
        if (at + pageSize > bytes.size()) return At("truncated OGG page", at);

        // The checksum covers the page with its own field read as zero.
        static constexpr std::array<uint8_t, 4> kZero{};
        uint32_t crc = OggCrcUpdate(0, {page, 22});
        crc = OggCrcUpdate(crc, kZero);
        crc = OggCrcUpdate(crc, {page + 26, pageSize - 26});
        if (crc != Le32(page + 22)) return At("OGG checksum mismatch", at);

        const uint32_t pageSerial = Le32(page + 14);
        if (!serial) {
            // The first page holds the stream's identification header alone.
            serial = pageSerial;
            std::span<const uint8_t> packet(page + 27 + segments, bodySize);
            if (HasTag(packet, 0, "\x01vorbis") && packet.size() >= 16) {
                info.channels = packet[11];
                info.frequency = int(Le32(packet.data() + 12));
            } else if (HasTag(packet, 0, "OpusHead") && packet.size() >= 19) {
                info.channels = packet[9];
                preSkip = Le16(packet.data() + 10);
                info.frequency = 48000;  // Opus positions count 48 kHz samples whatever the input rate
            } else {
                return std::string("OGG stream is neither Vorbis nor Opus");
            }
            if (info.channels < 1 || info.frequency < 1000 || info.frequency > 384000) {
                return std::string("bad OGG identification header");
            }
        } else if (pageSerial == *serial) {
            // The position is a running total since the start of the stream, so the last one is
            // kept and nothing is added up. Pages of other streams do not count.
            const auto granule = static_cast<int64_t>(Le64(page + 6));
            if (granule >= 0) lastGranule = granule;  // -1: no packet ends on this page
        }
        at += pageSize;
    }
    if (!serial) return std::string("the file is empty");
    if (lastGranule - preSkip <= 0) return std::string("OGG stream has no samples");
    // An Opus stream with a pre-skip of 312 and a last position of 48312 has 48000 samples, one
    // second. For Vorbis the pre-skip stays 0.
    info.samples = lastGranule - preSkip;
    return info;
}

ProbeResult ProbeMp3(std::span<const uint8_t> bytes) {
    size_t at = 0;
    if (HasTag(bytes, 0, "ID3")) {
        if (bytes.size() < 10) return std::string("truncated ID3 tag");
        const uint8_t* h = bytes.data();
        if ((h[6] | h[7] | h[8] | h[9]) & 0x80) return std::string("bad ID3 tag size");
        // Each size byte carries seven bits, which is why a set top bit was refused above. Size
        // bytes 00 00 02 01 mean 2 * 128 + 1 = 257, so with the 10-byte header the audio starts at
        // 267.
        at = 10 + ((size_t(h[6]) << 21) | (size_t(h[7]) << 14) | (size_t(h[8]) << 7) | size_t(h[9]));
        if (h[5] & 0x10) at += 10;  // footer
    }
    // A tag size that points past the end needs no test of its own: no header is found there.
    const std::optional<Mp3Frame> first = ParseMp3Header(bytes, at);
    if (!first) return At("no MP3 frame", at);
    // A stray sync pattern in junk is not a stream: the next frame must follow.
    if (at + first->length < bytes.size() && !ParseMp3Header(bytes, at + first->length) &&
        !IsMp3Trailer(bytes, at + first->length)) {
        return At("no MP3 frame after the one", at);
    }
    const std::optional<XingTag> xing = ParseXing(bytes, at, *first);

    int64_t frames = 0;
    size_t cursor = at;
    // The walk runs even when the Xing tag has a count, so a broken frame is reported either way.
    // A parsed header has a positive length, so the cursor moves forward each time.
    while (cursor < bytes.size()) {
        const std::optional<Mp3Frame> f = ParseMp3Header(bytes, cursor);
        if (!f) {
            if (IsMp3Trailer(bytes, cursor)) break;
            return At("broken MP3 frame", cursor);
        }
        // Each MPEG version has its own three rates, so an equal rate also means an equal version.
        // With the layer equal too, every counted frame holds first->samples samples.
        if (f->frequency != first->frequency || f->layer != first->layer) {
            return At("MP3 stream changes its format", cursor);
        }
        ++frames;
        cursor += f->length;
    }

    AudioClipInfo info;
    info.format = AudioFormat::Mp3;
    info.frequency = first->frequency;
    info.channels = first->channels;
    if (xing && xing->frames >= 0) {
        // 100 frames of 1152 samples with a delay of 576 and a padding of 1104 give 115200 - 1680
        // = 113520.
        info.samples = xing->frames * first->samples - xing->delay - xing->padding;
    } else {
        info.samples = (xing ? frames - 1 : frames) * first->samples;  // the tag frame is silent
    }
    if (info.samples <= 0) return std::string("MP3 stream has no samples");
    return info;
}

}  // namespace engine::audio_probe
