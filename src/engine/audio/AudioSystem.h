// AudioSystem: holds the process's one audio device. The app opens it at
// start-up (the mixer in a window, the null back end headless); players and
// sources reach it here. Asking before anything was opened gets a silent
// null device, so nothing needs to check. Main thread only.
#pragma once

#include <memory>

#include "engine/audio/AudioDevice.h"
#include "engine/audio/NullAudioDevice.h"
#include "engine/audio/SdlAudioDevice.h"

namespace engine {

enum class AudioBackend { Sdl, Null };

class AudioSystem {
  public:
    // Closes the open device and opens one of `backend`. When the mixer finds no
    // device it writes one warning line and opens the null back end instead:
    // the game then plays silently.
    static AudioDevice& Open(AudioBackend backend, const SdlAudioOptions& options = {});
    // Puts a device of the caller's making in place of the open one.
    template <class D>
    static D& Install(std::unique_ptr<D> device) {
        D& ref = *device;
        Replace(std::move(device));
        return ref;
    }
    // The open device; a null one is opened on first use when none was.
    static AudioDevice& Device();
    // The open device when it is the null back end, else nullptr.
    static NullAudioDevice* Null();
    static bool IsOpen();
    static void Close();

  private:
    static void Replace(std::unique_ptr<AudioDevice> device);
};

}  // namespace engine
