/*
 * Turns mono 16-bit samples into WAV or MP3 bytes in memory and puts finished byte vectors on
 * disk. The WAV path builds its header by hand from small little-endian helpers, while the MP3
 * path drives LAME through init, parameters, blocks, flush and finally the tag, an order the
 * library depends on. Encoding and writing share no state: a caller passes an encoder's result to
 * the writer. Failures come back as an empty vector or false, with the reason in the error string.
 */
#include "SoundFile.h"

#include <lame/lame.h>

#include <algorithm>
#include <fstream>
#include <memory>
#include <system_error>

namespace sfxgen {
namespace {

void Put16(std::vector<uint8_t>& out, uint32_t v) {
    out.push_back(uint8_t(v));
    out.push_back(uint8_t(v >> 8));
}
// Low half first, so 0x12345678 is stored as 78 56 34 12 whatever the host's byte order.
void Put32(std::vector<uint8_t>& out, uint32_t v) {
    Put16(out, v & 0xFFFF);
    Put16(out, v >> 16);
}
// The array reference admits only four-character literals; the terminating zero is left out.
void PutTag(std::vector<uint8_t>& out, const char (&tag)[5]) {
    out.insert(out.end(), tag, tag + 4);
}

// Lets unique_ptr close the encoder on every early return in EncodeMp3.
struct LameDeleter {
    void operator()(lame_global_flags* flags) const { lame_close(flags); }
};

}  // namespace

std::vector<uint8_t> EncodeWav(const std::vector<int16_t>& pcm, int sampleRate) {
    const uint32_t dataBytes = uint32_t(pcm.size() * 2);
    std::vector<uint8_t> out;
    out.reserve(44 + dataBytes);
    PutTag(out, "RIFF");
    // The RIFF size leaves out its own first 8 bytes: 1000 samples give 2000 data bytes, 2036 here
    // and a 2044-byte file.
    Put32(out, 36 + dataBytes);
    PutTag(out, "WAVE");
    PutTag(out, "fmt ");
    Put32(out, 16);
    Put16(out, 1);  // PCM
    Put16(out, 1);  // mono
    Put32(out, uint32_t(sampleRate));
    // Bytes per second: one channel of two-byte samples, so 44100 Hz gives 88200.
    Put32(out, uint32_t(sampleRate) * 2);
    Put16(out, 2);
    Put16(out, 16);
    PutTag(out, "data");
    Put32(out, dataBytes);
    for (int16_t s : pcm) Put16(out, uint16_t(s));
    return out;
}

std::vector<uint8_t> EncodeMp3(const std::vector<int16_t>& pcm, int sampleRate, int kbps,
                               std::string* error) {
    std::unique_ptr<lame_global_flags, LameDeleter> lame(lame_init());
    auto fail = [error](const std::string& why) {
        if (error) *error = why;
        return std::vector<uint8_t>{};
    };
    if (!lame) return fail("lame_init failed");
    lame_set_num_channels(lame.get(), 1);
    lame_set_mode(lame.get(), MONO);
    lame_set_in_samplerate(lame.get(), sampleRate);
    lame_set_out_samplerate(lame.get(), sampleRate);
    lame_set_brate(lame.get(), kbps);
    lame_set_quality(lame.get(), 2);
    lame_set_bWriteVbrTag(lame.get(), 1);  // the Info frame with delay and padding
    // An automatic ID3v2 tag would come first in the stream, and the Info tag copied to the front
    // below would overwrite it.
    lame_set_write_id3tag_automatic(lame.get(), 0);
    if (lame_init_params(lame.get()) < 0) return fail("the encoder rejected its parameters");

    std::vector<uint8_t> out;
    // LAME's worst case for one block, 1.25 times the samples plus 7200: 17440 bytes. Raising
    // kBlock means raising this too.
    std::vector<uint8_t> buffer(size_t(1.25 * 8192 + 7200));
    constexpr size_t kBlock = 8192;
    for (size_t at = 0; at < pcm.size(); at += kBlock) {
        const int n = int(std::min(kBlock, pcm.size() - at));
        std::vector<short> block(pcm.begin() + long(at), pcm.begin() + long(at) + n);
        const int written =
            lame_encode_buffer(lame.get(), block.data(), block.data(), n, buffer.data(), int(buffer.size()));
        if (written < 0) return fail("encoding failed (" + std::to_string(written) + ")");
        out.insert(out.end(), buffer.begin(), buffer.begin() + written);
    }
    // Drains the samples LAME still holds back; without it the end of the sound is lost.
    const int flushed = lame_encode_flush(lame.get(), buffer.data(), int(buffer.size()));
    if (flushed < 0) return fail("flushing the encoder failed");
    out.insert(out.end(), buffer.begin(), buffer.begin() + flushed);

    // The stream opens with a placeholder frame of the tag's size; the real tag
    // is known only now.
    std::vector<uint8_t> tag(4096);
    const size_t tagSize = lame_get_lametag_frame(lame.get(), tag.data(), tag.size());
    if (tagSize == 0 || tagSize > out.size()) return fail("the encoder wrote no Info tag");
    std::copy(tag.begin(), tag.begin() + long(tagSize), out.begin());
    return out;
}

// Needs a non-null error, since failures write through it unchecked.
bool WriteFileAtomically(const std::filesystem::path& path, const std::vector<uint8_t>& bytes,
                         std::string* error) {
    std::error_code ec;
    std::filesystem::create_directories(path.parent_path(), ec);
    if (ec) {
        *error = "cannot create " + path.parent_path().string() + ": " + ec.message();
        return false;
    }
    std::filesystem::path temporary = path;
    temporary += ".tmp";
    {
        std::ofstream file(temporary, std::ios::binary | std::ios::trunc);
        file.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
        if (!file) {
            *error = "cannot write " + temporary.string();
            return false;
        }
    }
    // The temporary sits beside the target, so the rename stays within one directory and readers
    // never see a half-written target.
    std::filesystem::rename(temporary, path, ec);
    if (ec) {
        *error = "cannot rename " + temporary.string() + ": " + ec.message();
        return false;
    }
    return true;
}

}  // namespace sfxgen
