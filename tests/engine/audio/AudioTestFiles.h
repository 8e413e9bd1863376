// Builds small audio files byte by byte for the audio tests: WAV with any
// layout, OGG pages with real checksums, MP3 frame headers (with or without
// the encoder's Info tag). Only the headers are meaningful; sample data is
// silence or filler.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "engine/audio/AudioClipProbe.h"

namespace audio_test {

using Bytes = std::vector<uint8_t>;

inline void Put16(Bytes& b, uint32_t v) {
    b.push_back(uint8_t(v));
    b.push_back(uint8_t(v >> 8));
}
inline void Put32(Bytes& b, uint32_t v) {
    Put16(b, v & 0xFFFF);
    Put16(b, v >> 16);
}
inline void Put64(Bytes& b, uint64_t v) {
    Put32(b, uint32_t(v));
    Put32(b, uint32_t(v >> 32));
}
inline void PutText(Bytes& b, std::string_view s) {
    b.insert(b.end(), s.begin(), s.end());
}

struct WavLayout {
    uint16_t format = 1;  // 1 PCM, 3 float
    uint16_t channels = 1;
    uint32_t frequency = 44100;
    uint16_t bits = 16;
    uint32_t frames = 4410;
    bool extensible = false;      // WAVE_FORMAT_EXTENSIBLE with `format` as sub-format
    bool listChunkFirst = false;  // an odd-sized chunk before fmt, with its pad byte
    bool streamedSize = false;    // data size left at 0xFFFFFFFF
    int blockAlignError = 0;      // added to the block size
};

inline Bytes MakeWav(const WavLayout& w) {
    const uint32_t block = uint32_t(w.channels * w.bits / 8 + w.blockAlignError);
    const uint32_t dataBytes = uint32_t(w.channels * w.bits / 8) * w.frames;
    Bytes body;
    PutText(body, "WAVE");
    if (w.listChunkFirst) {
        PutText(body, "LIST");
        Put32(body, 5);
        PutText(body, "INFOx");
        body.push_back(0);  // pad to even
    }
    PutText(body, "fmt ");
    Put32(body, w.extensible ? 40 : 16);
    Put16(body, w.extensible ? 0xFFFE : w.format);
    Put16(body, w.channels);
    Put32(body, w.frequency);
    Put32(body, w.frequency * block);
    Put16(body, uint16_t(block));
    Put16(body, w.bits);
    if (w.extensible) {
        Put16(body, 22);      // extension size
        Put16(body, w.bits);  // valid bits
        Put32(body, 0);       // channel mask
        Put16(body, w.format);
        body.insert(body.end(), 14, 0);  // rest of the sub-format GUID
    }
    PutText(body, "data");
    Put32(body, w.streamedSize ? 0xFFFFFFFFu : dataBytes);
    body.insert(body.end(), dataBytes, 0);
    Bytes file;
    PutText(file, "RIFF");
    Put32(file, uint32_t(body.size()));
    file.insert(file.end(), body.begin(), body.end());
    return file;
}

// One OGG page carrying `packet` whole, with its checksum.
inline Bytes MakeOggPage(uint32_t serial, uint32_t sequence, int64_t granule, uint8_t headerType,
                         const Bytes& packet) {
    Bytes page;
    PutText(page, "OggS");
    page.push_back(0);  // version
    page.push_back(headerType);
    Put64(page, uint64_t(granule));
    Put32(page, serial);
    Put32(page, sequence);
    Put32(page, 0);  // checksum, filled in below
    std::vector<uint8_t> lacing;
    size_t left = packet.size();
    while (left >= 255) {
        lacing.push_back(255);
        left -= 255;
    }
    lacing.push_back(uint8_t(left));
    page.push_back(uint8_t(lacing.size()));
    page.insert(page.end(), lacing.begin(), lacing.end());
    page.insert(page.end(), packet.begin(), packet.end());
    const uint32_t crc = engine::audio_probe::OggCrc(page);
    std::memcpy(page.data() + 22, &crc, 4);  // little-endian hosts only, as the game's targets are
    return page;
}

inline Bytes VorbisIdHeader(uint8_t channels, uint32_t frequency) {
    Bytes p;
    p.push_back(1);
    PutText(p, "vorbis");
    Put32(p, 0);  // version
    p.push_back(channels);
    Put32(p, frequency);
    Put32(p, 0);
    Put32(p, 128000);
    Put32(p, 0);
    p.push_back(0xB8);
    p.push_back(1);
    return p;
}

inline Bytes OpusIdHeader(uint8_t channels, uint16_t preSkip) {
    Bytes p;
    PutText(p, "OpusHead");
    p.push_back(1);
    p.push_back(channels);
    Put16(p, preSkip);
    Put32(p, 48000);
    Put16(p, 0);
    p.push_back(0);
    return p;
}

// An OGG stream: the identification page, then audio pages ending at `granules`.
inline Bytes MakeOgg(const Bytes& idHeader, const std::vector<int64_t>& granules, uint32_t serial = 0x5EED) {
    Bytes file = MakeOggPage(serial, 0, 0, 2, idHeader);
    uint32_t sequence = 1;
    for (int64_t g : granules) {
        Bytes page = MakeOggPage(serial, sequence++, g, 0, Bytes(100, 0x55));
        file.insert(file.end(), page.begin(), page.end());
    }
    return file;
}

struct Mp3Layout {
    int frames = 100;
    bool mpeg2 = false;    // MPEG-2 layer III 64 kbps 22.05 kHz, else MPEG-1 128 kbps 44.1 kHz
    bool infoTag = false;  // a first frame with the encoder's Info tag
    int tagFrames = 0;     // frame count stored in the tag
    int delay = 0, padding = 0;
    bool id3 = false;  // an ID3v2 tag before the frames
    bool id3v1Trailer = false;
};

inline Bytes MakeMp3(const Mp3Layout& m) {
    // Mono frames without padding: 417 bytes (MPEG-1) or 208 (MPEG-2).
    const uint8_t header[4] = {0xFF, uint8_t(m.mpeg2 ? 0xF3 : 0xFB), uint8_t(m.mpeg2 ? 0x80 : 0x90), 0xC4};
    const size_t frameSize = m.mpeg2 ? 208 : 417;
    Bytes file;
    if (m.id3) {
        PutText(file, "ID3");
        file.insert(file.end(), {4, 0, 0, 0, 0, 1, 0});  // version, flags, size 128 (syncsafe)
        file.insert(file.end(), 128, 0);
    }
    auto frame = [&]() {
        Bytes f(header, header + 4);
        f.resize(frameSize, 0);
        return f;
    };
    if (m.infoTag) {
        Bytes f = frame();
        size_t at = 4 + (m.mpeg2 ? 9 : 17);
        std::memcpy(f.data() + at, "Info", 4);
        const uint32_t flags = 1 | 8;  // frames and quality present
        const uint8_t flagBytes[4] = {0, 0, 0, uint8_t(flags)};
        std::memcpy(f.data() + at + 4, flagBytes, 4);
        const uint8_t count[4] = {uint8_t(m.tagFrames >> 24), uint8_t(m.tagFrames >> 16),
                                  uint8_t(m.tagFrames >> 8), uint8_t(m.tagFrames)};
        std::memcpy(f.data() + at + 8, count, 4);
        at += 8 + 4 + 4;  // flags, frames, quality
        std::memcpy(f.data() + at, "LAME3.100", 9);
        f[at + 21] = uint8_t(m.delay >> 4);
        f[at + 22] = uint8_t(((m.delay & 0x0F) << 4) | (m.padding >> 8));
        f[at + 23] = uint8_t(m.padding);
        file.insert(file.end(), f.begin(), f.end());
    }
    for (int i = 0; i < m.frames; ++i) {
        Bytes f = frame();
        file.insert(file.end(), f.begin(), f.end());
    }
    if (m.id3v1Trailer) {
        PutText(file, "TAG");
        file.insert(file.end(), 125, 0);
    }
    return file;
}

}  // namespace audio_test
