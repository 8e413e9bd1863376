/*
 * Keeps the session id that PlayMusic returned and compares it with the device's current one
 * before touching the stream. Once another player starts a track the ids differ, so pausing or
 * stopping here leaves that track alone.
 */
#include "engine/audio/MusicPlayer.h"

#include <algorithm>
#include <cmath>

#include "engine/audio/AudioSystem.h"

namespace engine {

bool MusicPlayer::OwnsStream() const {
    return session != kNoVoice && AudioSystem::Device().MusicSession() == session;
}

void MusicPlayer::Play(const std::shared_ptr<AudioClip>& newClip, bool loop) {
    clip = newClip;
    session = AudioSystem::Device().PlayMusic(newClip, loop, volume);
}

void MusicPlayer::Pause() {
    if (OwnsStream()) AudioSystem::Device().PauseMusic();
}

void MusicPlayer::Resume() {
    if (OwnsStream()) AudioSystem::Device().ResumeMusic();
}

void MusicPlayer::Stop() {
    if (OwnsStream()) AudioSystem::Device().StopMusic();
    session = kNoVoice;
}

bool MusicPlayer::IsPlaying() const {
    return OwnsStream() && AudioSystem::Device().IsMusicPlaying();
}

bool MusicPlayer::IsPaused() const {
    return OwnsStream() && AudioSystem::Device().IsMusicPaused();
}

void MusicPlayer::SetVolume(float value) {
    // NaN would pass through std::clamp, so it becomes silence. The value is kept without a stream
    // too, for the next Play.
    volume = std::isnan(value) ? 0.0f : std::clamp(value, 0.0f, 1.0f);
    if (OwnsStream()) AudioSystem::Device().SetMusicVolume(volume);
}

}  // namespace engine
