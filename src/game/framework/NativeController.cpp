/*
 * Passes the game's device queries straight to the host utility, and adds two things of its own
 * for vibration: a stored on/off setting and a table of lengths.
 */
#include "game/framework/NativeController.h"

#include "engine/storage/StoredSettings.h"
#include "host/HostUtility.h"

int32_t NativeController::VibrateMilliseconds(int32_t type) {
    // Casting any integer to the enum is allowed here, and a value that matches no case leaves the
    // switch and gets 0.
    switch (static_cast<VibrateType>(type)) {
        case VibrateType::Short:
            return 30;
        case VibrateType::Medium:
            return 100;
        case VibrateType::Long:
            return 500;
    }
    return 0;
}

void NativeController::PlayVibrate(int32_t type) {
    // A setting that was never stored counts as 1, so vibration is on by default; any stored value
    // other than 1 blocks it.
    if (engine::StoredSettings::GetInt(kVibratorEnableKey, 1) != 1) return;
    // An unknown type isn't filtered out: the host is still called, with a length of 0.
    host::HostUtility::DoVibrator(VibrateMilliseconds(type));
}

std::string NativeController::GetDeviceId() {
    return host::HostUtility::GetDeviceId();
}
std::string NativeController::GetDeviceManu() {
    return host::HostUtility::GetDeviceManu();
}
std::string NativeController::GetDeviceBoard() {
    return host::HostUtility::GetDeviceBoard();
}
std::string NativeController::GetPhoneBrand() {
    return host::HostUtility::GetPhoneBrand();
}
std::string NativeController::GetPhoneModel() {
    return host::HostUtility::GetPhoneModel();
}
std::string NativeController::GetBuildVersion() {
    return host::HostUtility::GetBuildVersion();
}
std::string NativeController::GetNetwork() {
    return host::HostUtility::GetNetwork();
}
std::string NativeController::GetCountry() {
    return host::HostUtility::GetCountry();
}
std::string NativeController::GetProvider() {
    return host::HostUtility::GetProvider();
}
bool NativeController::GetIsTablet() {
    return host::HostUtility::IsTablet();
}
