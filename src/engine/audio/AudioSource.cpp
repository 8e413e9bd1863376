/*
 * Routes a source's clip by its channel: music goes to `music`, an effect becomes a device voice
 * whose id is kept in `voice`. One-shots run beside either of them; Stop and IsPlaying include
 * them, while Pause and UnPause leave them alone.
 */
#include "engine/audio/AudioSource.h"

#include <algorithm>
#include <cmath>

#include "engine/audio/AudioSystem.h"
#include "engine/core/Log.h"

namespace engine {

AudioSource::~AudioSource() {
    // Stop needs the device, so it is skipped once the audio system is closed.
    if (AudioSystem::IsOpen()) Stop();
}

void AudioSource::SetVolume(float value) {
    volume = std::isnan(value) ? 0.0f : std::clamp(value, 0.0f, 1.0f);
    if (channel == AudioChannel::Music) {
        music.SetVolume(volume);
    } else {
        AudioSystem::Device().SetVoiceVolume(voice, volume);
    }
}

void AudioSource::Play() {
    if (!clip) {
        Log::Warning("audio: Play on a source without a clip");
        return;
    }
    if (channel == AudioChannel::Music) {
        music.SetVolume(volume);
        music.Play(clip, loop);
        return;
    }
    // Stopping the old voice first makes a second Play restart the clip instead of overlapping it.
    AudioSystem::Device().StopVoice(voice);
    voice = AudioSystem::Device().PlayVoice(clip, volume, loop);
}

void AudioSource::Stop() {
    if (channel == AudioChannel::Music) music.Stop();
    AudioSystem::Device().StopVoice(voice);
    // Forgets the id, so later calls do not name the stopped voice.
    voice = kNoVoice;
    oneShots.StopAll();
}

void AudioSource::Pause() {
    if (channel == AudioChannel::Music) {
        music.Pause();
    } else {
        AudioSystem::Device().PauseVoice(voice);
    }
}

void AudioSource::UnPause() {
    if (channel == AudioChannel::Music) {
        music.Resume();
    } else {
        AudioSystem::Device().ResumeVoice(voice);
    }
}

bool AudioSource::IsPlaying() const {
    const bool clipPlaying =
        channel == AudioChannel::Music ? music.IsPlaying() : AudioSystem::Device().IsVoicePlaying(voice);
    return clipPlaying || oneShots.IsPlaying();
}

bool AudioSource::IsPaused() const {
    return channel == AudioChannel::Music ? music.IsPaused() : AudioSystem::Device().IsVoicePaused(voice);
}

void AudioSource::PlayOneShot(const std::shared_ptr<AudioClip>& oneShot, float volumeScale) {
    // A negative or NaN scale counts as 0. There is no upper limit here: volume 0.8 with scale 2
    // passes on 1.6.
    oneShots.PlayOneShot(oneShot, volume * std::max(0.0f, volumeScale));
}

}  // namespace engine
