// HostUtility: desktop stand-in for the host's static utility class: vibration, device facts as
// display texts, and whether the device is a tablet, each by the method name the game calls.
// Facts come from the system (machine id, DMI, uname, sysinfo, the locale); none of them fails:
// a fact the system does not give reads "unknown". Not the activity (HostActivity).
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

namespace host {

class HostUtility {
  public:
    // One vibration of that length: logged and passed to the vibration hook.
    static void DoVibrator(int milliseconds);

    // A stable per-machine id: a hash of the machine id, never the id itself.
    static std::string GetDeviceId();
    static std::string GetDeviceManu();
    static std::string GetDeviceBoard();
    static std::string GetPhoneBrand();
    static std::string GetPhoneModel();
    static std::string GetBuildVersion();
    // "WIFI", "ETHERNET" or "NONE", from the first usable interface.
    static std::string GetNetwork();
    // Region of the user's locale ("US" from en_US.UTF-8).
    static std::string GetCountry();
    static std::string GetProvider();
    // The screen's aspect (either orientation) is closer to 4:3 than to 16:9.
    static bool IsTablet();

    // Installed memory in megabytes; 0 when the system does not say.
    static int64_t GetSystemMemorySize();

    // The rule of IsTablet for a given size; false (logged) for an empty size.
    static bool IsTabletSize(int width, int height);
    // The hash behind GetDeviceId, for a given machine id text.
    static std::string HashDeviceId(const std::string& machineId);
    // Where the machine id is read (default /etc/machine-id, then /var/lib/dbus/machine-id).
    static void SetMachineIdFile(const std::filesystem::path& file);
    static void ResetForTests();
};

}  // namespace host
