/*
 * Answers the game's questions about the device from Linux sources: small text files under /sys
 * and /etc, uname, the locale variables and the interface list. The text getters share one
 * pattern: a helper returns an empty string when a source is missing, the getter may try a second
 * source, and OrUnknown turns what is still empty into "unknown". The device id differs, as it
 * falls back to the host name and is then hashed. Screen size and forced memory come from
 * HostEnvironment, and the machine id path can be replaced through MachineIdOverride.
 */
#include "host/HostUtility.h"

#include <sys/sysinfo.h>
#include <sys/utsname.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <sstream>

#include "engine/app/Platform.h"
#include "engine/core/Log.h"
#include "engine/core/ResetRegistry.h"
#include "host/HostEnvironment.h"
#include "host/NetworkInterfaces.h"

namespace host {

namespace {

constexpr const char* kUnknown = "unknown";

// Holds the replacement path for the machine id. While it is unset, GetDeviceId tries its two
// standard paths.
std::optional<std::filesystem::path>& MachineIdOverride() {
    static std::optional<std::filesystem::path> file;
    return file;
}

// First line of a small system file, trimmed; empty when absent.
std::string ReadFirstLine(const std::filesystem::path& file) {
    std::ifstream in(file);
    std::string line;
    if (!in || !std::getline(in, line)) return "";
    const auto first = line.find_first_not_of(" \t\r\n");
    const auto last = line.find_last_not_of(" \t\r\n");
    // A line of blanks only gives npos for `first` and counts as empty. Otherwise " abc\r" has
    // first 1 and last 3, so three characters are kept.
    return first == std::string::npos ? "" : line.substr(first, last - first + 1);
}

std::string OrUnknown(std::string value) {
    return value.empty() ? kUnknown : value;
}

std::string Dmi(const char* field) {
    return ReadFirstLine(std::filesystem::path("/sys/class/dmi/id") / field);
}

utsname Uname() {
    utsname names{};
    // A failed call leaves empty strings, which the getters then turn into "unknown".
    if (uname(&names) != 0) names = utsname{};
    return names;
}

uint64_t Fnv1a64(const std::string& text, uint64_t basis) {
    uint64_t hash = basis;
    // The unsigned type matters: a signed char above 127 would be sign-extended and change the
    // upper bits of the hash.
    for (unsigned char c : text) {
        hash ^= c;
        hash *= 1099511628211ull;
    }
    return hash;
}

}  // namespace

void HostUtility::DoVibrator(int milliseconds) {
    // Zero and negative lengths are logged and end here, so the hook receives positive lengths
    // only.
    if (milliseconds <= 0) {
        engine::Log::Warning("[Host] DoVibrator: no vibration of " + std::to_string(milliseconds) + " ms");
        return;
    }
    engine::Log::Info("[Host] vibrate " + std::to_string(milliseconds) + " ms");
    HostEnvironment::NotifyVibration(milliseconds);
}

std::string HostUtility::HashDeviceId(const std::string& machineId) {
    // Salted with the package id, so the machine's own id cannot be read back or matched with other
    // software's ids; two halves with different bases give 128 bits.
    const std::string salted = std::string(MUSTER_PACKAGE_ID) + ":" + machineId;
    // Two 64-bit halves of 16 hex digits each, zero-padded, plus the terminator make 33
    // characters.
    char text[33];
    std::snprintf(text, sizeof text, "%016llx%016llx",
                  static_cast<unsigned long long>(Fnv1a64(salted, 14695981039346656037ull)),
                  static_cast<unsigned long long>(Fnv1a64(salted + ":device", 0x84222325cbf29ce4ull)));
    return text;
}

std::string HostUtility::GetDeviceId() {
    std::string machineId;
    if (MachineIdOverride()) {
        // A set override replaces both standard paths. If its file is absent or blank, the host
        // name is used next, not /etc/machine-id.
        machineId = ReadFirstLine(*MachineIdOverride());
    } else {
        machineId = ReadFirstLine("/etc/machine-id");
        if (machineId.empty()) machineId = ReadFirstLine("/var/lib/dbus/machine-id");
    }
    if (machineId.empty()) {
        // Still stable on this machine, if less unique.
        engine::Log::Warning("[Host] no machine id; the device id comes from the host name");
        char hostName[256] = {};
        // One byte is held back so that the zeroed buffer stays terminated even when the name is
        // cut. The "host:" prefix keeps the id text non-empty if the call fails.
        gethostname(hostName, sizeof hostName - 1);
        machineId = std::string("host:") + hostName;
    }
    return HashDeviceId(machineId);
}

std::string HostUtility::GetDeviceManu() {
    return OrUnknown(Dmi("sys_vendor"));
}

std::string HostUtility::GetDeviceBoard() {
    std::string board = Dmi("board_name");
    return OrUnknown(board.empty() ? std::string(Uname().machine) : board);
}

std::string HostUtility::GetPhoneBrand() {
    std::string brand = Dmi("board_vendor");
    return OrUnknown(brand.empty() ? Dmi("sys_vendor") : brand);
}

std::string HostUtility::GetPhoneModel() {
    std::string model = Dmi("product_name");
    return OrUnknown(model.empty() ? std::string(Uname().nodename) : model);
}

std::string HostUtility::GetBuildVersion() {
    const utsname names = Uname();
    const std::string version = std::string(names.sysname) + " " + names.release;
    // With both uname fields empty, only the joining space is left, so an emptiness test would
    // miss it.
    return version == " " ? kUnknown : version;
}

std::string HostUtility::GetNetwork() {
    auto usable = NetworkInterfaces::FirstUsable(NetworkInterfaces::List());
    if (!usable) return "NONE";
    // rfind with position 0 is a prefix test: wlan0 and wlp2s0 give "WIFI", and any other usable
    // interface counts as "ETHERNET".
    return usable->name.rfind("wl", 0) == 0 ? "WIFI" : "ETHERNET";
}

std::string HostUtility::GetCountry() {
    for (const char* variable : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char* value = std::getenv(variable);
        // An empty variable counts as unset, and the first non-empty one decides. LC_ALL=C
        // therefore gives "unknown" even if LANG names a region.
        if (value == nullptr || *value == '\0') continue;
        const std::string locale = value;
        const auto underscore = locale.find('_');
        if (underscore == std::string::npos) break;
        // For en_US.UTF-8 the underscore is at 2 and the dot at 5, so two characters from position
        // 3 give "US". Without a suffix the rest of the text is taken.
        const auto end = locale.find_first_of(".@", underscore);
        return OrUnknown(
            locale.substr(underscore + 1, end == std::string::npos ? end : end - underscore - 1));
    }
    return kUnknown;
}

std::string HostUtility::GetProvider() {
    return kUnknown;
}

bool HostUtility::IsTabletSize(int width, int height) {
    if (width <= 0 || height <= 0) {
        engine::Log::Warning("[Host] IsTablet: no screen size (" + std::to_string(width) + "x" +
                             std::to_string(height) + ")");
        return false;
    }
    const double longSide = width > height ? width : height;
    const double shortSide = width > height ? height : width;
    const double aspect = longSide / shortSide;
    // The border lies midway between the two ratios, at about 1.56. 1024x768 gives 1.33 and is a
    // tablet; 540x960 gives 1.78 and is not.
    return std::abs(aspect - 4.0 / 3.0) < std::abs(aspect - 16.0 / 9.0);
}

bool HostUtility::IsTablet() {
    return IsTabletSize(HostEnvironment::ScreenWidth(), HostEnvironment::ScreenHeight());
}

int64_t HostUtility::GetSystemMemorySize() {
    if (std::optional<int64_t> forced = HostEnvironment::SystemMemoryOverride()) return *forced;
    return engine::Platform::SystemMemorySizeMB();
}

void HostUtility::SetMachineIdFile(const std::filesystem::path& file) {
    MachineIdOverride() = file;
}

MUSTER_REGISTER_RESET("HostUtility", Game, &HostUtility::ResetForTests);

void HostUtility::ResetForTests() {
    MachineIdOverride().reset();
}

}  // namespace host
