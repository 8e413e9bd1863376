/*
 * Drives SDL_mixer and keeps all state of the open mixer in Impl, whose destructor shuts it down.
 * An effect goes from clip to cached decoded chunk to a mixer channel, and the channel's slot
 * remembers which voice id was put there last. Slots are not cleared when a sound ends; ChannelOf
 * asks the mixer whether the channel is still busy. Music is streamed from the clip's own bytes
 * instead of being decoded whole. The limiter runs on the audio thread, so it must be ready before
 * its hook is set and unhooked before it is destroyed.
 */
#include "engine/audio/SdlAudioDevice.h"

#include <SDL.h>
#include <SDL_mixer.h>

#include <cmath>
#include <cstddef>
#include <stdexcept>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/audio/Limiter.h"
#include "engine/core/Log.h"

namespace engine {
namespace {

bool deviceOpen = false;  // the mixer is process-wide: one device at a time

struct ChunkDeleter {
    void operator()(Mix_Chunk* chunk) const { Mix_FreeChunk(chunk); }
};
struct MusicDeleter {
    void operator()(Mix_Music* music) const { Mix_FreeMusic(music); }
};
using ChunkPtr = std::unique_ptr<Mix_Chunk, ChunkDeleter>;
using MusicPtr = std::unique_ptr<Mix_Music, MusicDeleter>;

// Expects a volume already passed through ClampVolume. MIX_MAX_VOLUME is 128, so 0.5 gives 64, and
// 0.003 rounds to 0, which is silent.
int ToMixVolume(float volume) {
    return int(std::lround(volume * MIX_MAX_VOLUME));
}

SDL_RWops* ReadFrom(const AudioClip& clip) {
    auto bytes = clip.Bytes();
    // The stream reads the clip's memory in place, so the clip must outlive whatever reads from
    // it.
    return SDL_RWFromConstMem(bytes.data(), int(bytes.size()));
}

// The mixer mixes in float without clamping; this pass (on the audio thread, after music and
// every voice are summed) keeps the sum under full scale before it reaches the sound card.
struct MixLimiter {
    Limiter limiter;
    int channels = 2;
};

void LimitMix(void* userdata, Uint8* stream, int length) {
    auto* mix = static_cast<MixLimiter*>(userdata);
    // length is in bytes: 8192 bytes of stereo float are 8192 / (4 * 2) = 1024 frames.
    const std::size_t frames = std::size_t(length) / (sizeof(float) * std::size_t(mix->channels));
    mix->limiter.Process(reinterpret_cast<float*>(stream), frames, mix->channels);
}

}  // namespace

struct SdlAudioDevice::Impl {
    struct Channel {
        VoiceId voice = kNoVoice;
        uint64_t startOrder = 0;
        bool loop = false;
    };
    struct Decoded {
        // Weak, so the cache does not keep a clip alive.
        std::weak_ptr<AudioClip> clip;
        ChunkPtr chunk;  // null: the mixer could not decode it (logged once)
    };

    std::string driver;
    MixLimiter limiter;  // audio thread only, once the post-mix hook is set
    std::vector<Channel> channels;
    uint64_t starts = 0;
    std::unordered_map<uint64_t, Decoded> decoded;  // by clip id
    std::shared_ptr<AudioClip> musicClip;           // the stream reads its bytes while it plays
    MusicPtr music;
    VoiceId musicSession = kNoVoice;

    ~Impl() {
        // Unhooked first, so the audio thread no longer reaches the limiter. Music and chunks are
        // then freed by hand, because members are destroyed only after this body, when the mixer
        // is already closed.
        Mix_SetPostMix(nullptr, nullptr);
        Mix_HaltChannel(-1);
        Mix_HaltMusic();
        music.reset();
        decoded.clear();
        Mix_CloseAudio();
        Mix_Quit();
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        deviceOpen = false;
    }

    int ChannelOf(VoiceId voice) const {
        if (voice == kNoVoice) return -1;
        // A slot keeps its id after the sound ends, hence the Mix_Playing test. That call also
        // counts paused channels as playing, so paused voices are still found.
        for (size_t i = 0; i < channels.size(); ++i)
            if (channels[i].voice == voice) return Mix_Playing(int(i)) ? int(i) : -1;
        return -1;
    }

    bool ChunkInUse(const Mix_Chunk* chunk) const {
        for (size_t i = 0; i < channels.size(); ++i)
            if (Mix_Playing(int(i)) && Mix_GetChunk(int(i)) == chunk) return true;
        return false;
    }

    // Drops the decoded sound of clips nobody holds any more.
    void Prune() {
        std::erase_if(decoded, [this](const auto& entry) {
            // A sound may outlast the last holder of its clip; freeing its chunk then would cut it
            // off. It stays until a later Prune finds the channel idle.
            return entry.second.clip.expired() && !ChunkInUse(entry.second.chunk.get());
        });
    }

    Mix_Chunk* ChunkFor(const std::shared_ptr<AudioClip>& clip) {
        // A failed decode is cached as null and found here too, so later plays of that clip fail
        // without another attempt or log line.
        if (auto it = decoded.find(clip->Id()); it != decoded.end()) return it->second.chunk.get();
        // Pruning happens only when a new clip is decoded, so dropped clips can keep their memory
        // until then.
        Prune();
        ChunkPtr chunk(Mix_LoadWAV_RW(ReadFrom(*clip), 1));
        if (!chunk) Log::Error("audio: cannot decode " + clip->Path() + ": " + Mix_GetError());
        Mix_Chunk* raw = chunk.get();
        decoded.emplace(clip->Id(), Decoded{clip, std::move(chunk)});
        return raw;
    }

    // A silent channel, else the oldest one-shot, which gives way; -1 when
    // every channel holds a loop.
    int ChannelForNewVoice() const {
        int oldest = -1;
        for (size_t i = 0; i < channels.size(); ++i) {
            if (!Mix_Playing(int(i))) return int(i);
            // With channel 0 looping and channels 1 and 2 holding one-shots started 5th and 3rd,
            // channel 2 is chosen. A paused one-shot can be taken as well.
            if (!channels[i].loop && (oldest < 0 || channels[i].startOrder < channels[oldest].startOrder)) {
                oldest = int(i);
            }
        }
        return oldest;
    }
};

std::unique_ptr<SdlAudioDevice> SdlAudioDevice::Open(const SdlAudioOptions& options, std::string* error) {
    if (deviceOpen) {
        throw std::logic_error(
            "SdlAudioDevice::Open: a device is already open; destroy it first "
            "(AudioSystem::Open closes the current device for you)");
    }
    auto fail = [error](std::string why) {
        if (error) *error = std::move(why);
        return nullptr;
    };
    // Overrides SDL_AUDIODRIVER, which would win over a plain hint.
    if (!options.driver.empty()) {
        SDL_SetHintWithPriority(SDL_HINT_AUDIODRIVER, options.driver.c_str(), SDL_HINT_OVERRIDE);
    }
    const int initResult = SDL_InitSubSystem(SDL_INIT_AUDIO);
    // Reset whether or not the start worked, so the chosen driver applies to this open only.
    if (!options.driver.empty()) SDL_ResetHint(SDL_HINT_AUDIODRIVER);
    if (initResult != 0) return fail(SDL_GetError());

    // A decoder that fails to load shows up later as a decode error of its clips.
    Mix_Init(MIX_INIT_OGG | MIX_INIT_MP3);
    // Float samples: the sum of many voices keeps its shape until the limiter brings it under full
    // scale, where 16-bit mixing would already have clipped it. SDL converts for the card.
    if (Mix_OpenAudio(options.frequency, AUDIO_F32SYS, options.outputChannels, options.bufferSamples) != 0) {
        // Copied before the shutdown calls, which could replace the mixer's error text.
        std::string why = Mix_GetError();
        Mix_Quit();
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return fail(why);
    }
    deviceOpen = true;
    // From here on Impl's destructor undoes the set-up; the failures above had to do it
    // themselves.
    auto impl = std::make_unique<Impl>();
    const char* driver = SDL_GetCurrentAudioDriver();
    impl->driver = driver ? driver : "";
    // Sized by what the mixer granted, so slot and channel numbers match. A request for 0 voices
    // or fewer still asks for one.
    impl->channels.resize(size_t(Mix_AllocateChannels(std::max(1, options.voices))));
    int frequency = 0;
    Uint16 format = 0;
    int channels = 0;
    // The device may run at another rate or channel count than asked for, and the limiter needs
    // the real ones.
    Mix_QuerySpec(&frequency, &format, &channels);
    if (format == AUDIO_F32SYS && channels > 0) {
        impl->limiter = MixLimiter{Limiter(frequency), channels};
        // The address stays valid because Impl is on the heap and only its owning pointer moves.
        // The hook reads samples as float, so other formats go without it.
        Mix_SetPostMix(LimitMix, &impl->limiter);
    } else {
        Log::Warning("audio: the mixer runs at format " + std::to_string(format) + " with " +
                     std::to_string(channels) + " channels; loud battles may clip");
    }
    return std::unique_ptr<SdlAudioDevice>(new SdlAudioDevice(std::move(impl)));
}

SdlAudioDevice::SdlAudioDevice(std::unique_ptr<Impl> impl) : impl(std::move(impl)) {}
SdlAudioDevice::~SdlAudioDevice() = default;

std::string SdlAudioDevice::DriverName() const {
    return impl->driver;
}

VoiceId SdlAudioDevice::PlayVoice(const std::shared_ptr<AudioClip>& clip, float volume, bool loop) {
    if (!clip) {
        Log::Warning("audio: an effect without a clip was not played");
        return kNoVoice;
    }
    Mix_Chunk* chunk = impl->ChunkFor(clip);
    // Leaves before a channel is picked, so a clip that cannot be decoded never cuts off another
    // sound.
    if (!chunk) return kNoVoice;
    const int channel = impl->ChannelForNewVoice();
    if (channel < 0) {
        Log::Warning("audio: every voice holds a loop; " + clip->Path() + " was not played");
        return kNoVoice;
    }
    Mix_HaltChannel(channel);
    // The volume is set while the channel is silent, so no sample plays at the old one.
    Mix_Volume(channel, ToMixVolume(ClampVolume(volume)));
    if (Mix_PlayChannel(channel, chunk, loop ? -1 : 0) < 0) {
        Log::Error("audio: cannot play " + clip->Path() + ": " + Mix_GetError());
        return kNoVoice;
    }
    // Overwriting the slot retires the previous voice's id: ChannelOf no longer finds it, so its
    // owner cannot stop or change the new sound.
    impl->channels[size_t(channel)] = {NewVoiceId(), ++impl->starts, loop};
    return impl->channels[size_t(channel)].voice;
}

bool SdlAudioDevice::IsVoicePlaying(VoiceId voice) const {
    const int channel = impl->ChannelOf(voice);
    return channel >= 0 && !Mix_Paused(channel);
}

bool SdlAudioDevice::IsVoicePaused(VoiceId voice) const {
    const int channel = impl->ChannelOf(voice);
    return channel >= 0 && Mix_Paused(channel);
}

void SdlAudioDevice::PauseVoice(VoiceId voice) {
    if (const int channel = impl->ChannelOf(voice); channel >= 0) Mix_Pause(channel);
}

void SdlAudioDevice::ResumeVoice(VoiceId voice) {
    if (const int channel = impl->ChannelOf(voice); channel >= 0) Mix_Resume(channel);
}

void SdlAudioDevice::StopVoice(VoiceId voice) {
    if (const int channel = impl->ChannelOf(voice); channel >= 0) Mix_HaltChannel(channel);
}

void SdlAudioDevice::SetVoiceVolume(VoiceId voice, float volume) {
    if (const int channel = impl->ChannelOf(voice); channel >= 0) {
        Mix_Volume(channel, ToMixVolume(ClampVolume(volume)));
    }
}

void SdlAudioDevice::StopAllVoices() {
    Mix_HaltChannel(-1);
}

VoiceId SdlAudioDevice::PlayMusic(const std::shared_ptr<AudioClip>& clip, bool loop, float volume) {
    if (!clip) {
        Log::Warning("audio: music without a clip was not played");
        return kNoVoice;
    }
    // The old track ends before the new one is decoded, so a failure below leaves no music and no
    // session.
    StopMusic();
    MusicPtr music(Mix_LoadMUS_RW(ReadFrom(*clip), 1));
    if (!music) {
        Log::Error("audio: cannot decode music " + clip->Path() + ": " + Mix_GetError());
        return kNoVoice;
    }
    Mix_VolumeMusic(ToMixVolume(ClampVolume(volume)));
    if (Mix_PlayMusic(music.get(), loop ? -1 : 0) != 0) {
        Log::Error("audio: cannot play music " + clip->Path() + ": " + Mix_GetError());
        return kNoVoice;
    }
    // Stored only after the start succeeded; on the failures above the local pointer frees the
    // track.
    impl->music = std::move(music);
    impl->musicClip = clip;
    impl->musicSession = NewVoiceId();
    return impl->musicSession;
}

VoiceId SdlAudioDevice::MusicSession() const {
    return impl->musicSession;
}

void SdlAudioDevice::PauseMusic() {
    if (IsMusicPlaying()) Mix_PauseMusic();
}

void SdlAudioDevice::ResumeMusic() {
    if (IsMusicPaused()) Mix_ResumeMusic();
}

void SdlAudioDevice::StopMusic() {
    if (!impl->music) return;
    // Halt, then free the track, then let go of the clip, since the track reads the clip's bytes.
    Mix_HaltMusic();
    impl->music.reset();
    impl->musicClip.reset();
    impl->musicSession = kNoVoice;
}

bool SdlAudioDevice::IsMusicPlaying() const {
    // Mix_PlayingMusic is also true for paused music, so the second test is needed. After a
    // natural end this is false, though the session id remains.
    return impl->music && Mix_PlayingMusic() && !Mix_PausedMusic();
}

bool SdlAudioDevice::IsMusicPaused() const {
    return impl->music && Mix_PlayingMusic() && Mix_PausedMusic();
}

void SdlAudioDevice::SetMusicVolume(float volume) {
    Mix_VolumeMusic(ToMixVolume(ClampVolume(volume)));
}

}  // namespace engine
