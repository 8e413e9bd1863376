/*
 * Holds the one audio device of the process and decides which back end it is. Opening closes the
 * previous device first, then tries the sound card if asked and falls back to the silent device,
 * so callers get a working object either way. The device is owned here, and references to it end
 * at the next open, replace or close.
 */
#include "engine/audio/AudioSystem.h"

#include "engine/core/Log.h"
#include "engine/core/ResetRegistry.h"

namespace engine {
namespace {

std::unique_ptr<AudioDevice>& Current() {
    MUSTER_REGISTER_RESET("AudioSystem", Engine, &AudioSystem::Close);
    static std::unique_ptr<AudioDevice> device;
    return device;
}

}  // namespace

void AudioSystem::Replace(std::unique_ptr<AudioDevice> device) {
    Current().reset();  // the old device closes before a new mixer opens
    Current() = std::move(device);
}

AudioDevice& AudioSystem::Open(AudioBackend backend, const SdlAudioOptions& options) {
    Close();
    if (backend == AudioBackend::Sdl) {
        std::string error;
        if (auto device = SdlAudioDevice::Open(options, &error)) {
            Log::Info("audio: sound device open (driver " + device->DriverName() + ")");
            return Install(std::move(device));
        }
        Log::Warning("audio: no sound device could be opened (" + error + "); the game plays silently");
    }
    return Install(std::make_unique<NullAudioDevice>());
}

AudioDevice& AudioSystem::Device() {
    // Creates the silent device on first use, so IsOpen() is true after this call even if Open
    // never ran.
    if (!Current()) Current() = std::make_unique<NullAudioDevice>();
    return *Current();
}

NullAudioDevice* AudioSystem::Null() {
    // Gives nullptr both when another back end is active and when no device exists; unlike
    // Device(), it creates nothing.
    return dynamic_cast<NullAudioDevice*>(Current().get());
}

bool AudioSystem::IsOpen() {
    return Current() != nullptr;
}

void AudioSystem::Close() {
    Current().reset();
}

}  // namespace engine
