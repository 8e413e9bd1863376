/*
 * Simulates playback by time alone: Advance adds seconds to each unpaused voice's position, and
 * Finished compares that with the clip's length. Effects live in a vector, music in a single slot
 * that is empty while its id is kNoVoice. Starts, stops, pauses and resumes go through Record,
 * stamped with the device clock; a clip that simply runs out leaves no event.
 */
#include "engine/audio/NullAudioDevice.h"

#include <algorithm>

#include "engine/core/Log.h"

namespace engine {

bool NullAudioDevice::Voice::Finished() const {
    // A looping voice never finishes, however far its position runs. Otherwise the clip is
    // dereferenced, so callers rule out the empty music slot by its id first.
    return !loop && position >= clip->Length();
}

NullAudioDevice::Voice* NullAudioDevice::FindVoice(VoiceId voice) {
    auto it = std::find_if(voices.begin(), voices.end(), [voice](const Voice& v) { return v.id == voice; });
    // A finished voice counts as unknown even before Advance drops it, as with a clip of length 0
    // right after its start. The pointer holds only until voices next grows or shrinks.
    return it == voices.end() || it->Finished() ? nullptr : &*it;
}

const NullAudioDevice::Voice* NullAudioDevice::FindVoice(VoiceId voice) const {
    return const_cast<NullAudioDevice*>(this)->FindVoice(voice);
}

// With 8192 events held, the oldest 4096 are erased and the new one becomes number 4097.
void NullAudioDevice::Record(AudioEvent::Kind kind, AudioChannel channel, const Voice& voice) {
    // The older half goes at once, so the cost is spread thin.
    if (events.size() >= kMaxEvents)
        events.erase(events.begin(), events.begin() + static_cast<std::ptrdiff_t>(kMaxEvents / 2));
    events.push_back({kind, channel, voice.clip->Path(), voice.volume, voice.loop, now, voice.id});
}

VoiceId NullAudioDevice::PlayVoice(const std::shared_ptr<AudioClip>& clip, float volume, bool loop) {
    if (!clip) {
        Log::Warning("audio: an effect without a clip was not played");
        return kNoVoice;
    }
    Voice voice{NewVoiceId(), clip, ClampVolume(volume), loop};
    // Record reads the clip's path, so it must run before the move below empties the voice's clip
    // pointer.
    Record(AudioEvent::Kind::Play, AudioChannel::Effect, voice);
    voices.push_back(std::move(voice));
    return voices.back().id;
}

void NullAudioDevice::ReserveVoices(std::size_t count) {
    voices.reserve(count);
    // The event record reaches its cap in a long run anyway; its whole room now keeps it from growing
    // in the middle of one.
    events.reserve(kMaxEvents);
}

bool NullAudioDevice::IsVoicePlaying(VoiceId voice) const {
    const Voice* v = FindVoice(voice);
    return v && !v->paused;
}

bool NullAudioDevice::IsVoicePaused(VoiceId voice) const {
    const Voice* v = FindVoice(voice);
    return v && v->paused;
}

void NullAudioDevice::PauseVoice(VoiceId voice) {
    Voice* v = FindVoice(voice);
    // Pausing twice records one event; an unknown or finished voice records none.
    if (!v || v->paused) return;
    v->paused = true;
    Record(AudioEvent::Kind::Pause, AudioChannel::Effect, *v);
}

void NullAudioDevice::ResumeVoice(VoiceId voice) {
    Voice* v = FindVoice(voice);
    if (!v || !v->paused) return;
    v->paused = false;
    Record(AudioEvent::Kind::Resume, AudioChannel::Effect, *v);
}

void NullAudioDevice::StopVoice(VoiceId voice) {
    Voice* v = FindVoice(voice);
    if (!v) return;
    // Recorded before the erase, which leaves v dangling.
    Record(AudioEvent::Kind::Stop, AudioChannel::Effect, *v);
    std::erase_if(voices, [voice](const Voice& x) { return x.id == voice; });
}

void NullAudioDevice::SetVoiceVolume(VoiceId voice, float volume) {
    if (Voice* v = FindVoice(voice)) v->volume = ClampVolume(volume);
}

void NullAudioDevice::StopAllVoices() {
    for (const Voice& v : voices)
        if (!v.Finished()) Record(AudioEvent::Kind::Stop, AudioChannel::Effect, v);
    voices.clear();
}

VoiceId NullAudioDevice::PlayMusic(const std::shared_ptr<AudioClip>& clip, bool loop, float volume) {
    if (!clip) {
        Log::Warning("audio: music without a clip was not played");
        return kNoVoice;
    }
    // Ends the previous track first, so its Stop event precedes the new Play, even when the same
    // clip is restarted.
    StopMusic();
    music = Voice{NewVoiceId(), clip, ClampVolume(volume), loop};
    Record(AudioEvent::Kind::Play, AudioChannel::Music, music);
    return music.id;
}

bool NullAudioDevice::IsMusicPlaying() const {
    return music.id != kNoVoice && !music.paused && !music.Finished();
}

void NullAudioDevice::PauseMusic() {
    if (!IsMusicPlaying()) return;
    music.paused = true;
    Record(AudioEvent::Kind::Pause, AudioChannel::Music, music);
}

void NullAudioDevice::ResumeMusic() {
    if (!IsMusicPaused()) return;
    music.paused = false;
    Record(AudioEvent::Kind::Resume, AudioChannel::Music, music);
}

void NullAudioDevice::StopMusic() {
    if (music.id == kNoVoice) return;
    // A track that ran out stays in the slot, still giving its id as the session, until this call
    // or the next PlayMusic; it gets no Stop event.
    if (!music.Finished()) Record(AudioEvent::Kind::Stop, AudioChannel::Music, music);
    music = Voice{};
}

void NullAudioDevice::SetMusicVolume(float volume) {
    music.volume = ClampVolume(volume);
}

void NullAudioDevice::Advance(double seconds) {
    // Written as a negation so that NaN is turned away along with zero and negative steps.
    if (!(seconds > 0.0)) return;
    now += seconds;
    for (Voice& v : voices)
        if (!v.paused) v.position += seconds;
    // Finished voices go only after all have moved. A one-second clip stepped by 0.6 twice stands
    // at 0.6, then 1.2, and is dropped in the second call.
    std::erase_if(voices, [](const Voice& v) { return v.Finished(); });
    if (music.id != kNoVoice && !music.paused) music.position += seconds;
}

// Reads the event record, so starts trimmed by Record or removed by ClearEvents are missing.
std::vector<std::string> NullAudioDevice::Played(AudioChannel channel) const {
    std::vector<std::string> paths;
    for (const AudioEvent& e : events)
        if (e.kind == AudioEvent::Kind::Play && e.channel == channel) paths.push_back(e.clipPath);
    return paths;
}

int NullAudioDevice::PlayingVoiceCount() const {
    return int(std::count_if(voices.begin(), voices.end(),
                             [](const Voice& v) { return !v.paused && !v.Finished(); }));
}

float NullAudioDevice::VoiceVolume(VoiceId voice) const {
    const Voice* v = FindVoice(voice);
    return v ? v->volume : 0.0f;
}

}  // namespace engine
