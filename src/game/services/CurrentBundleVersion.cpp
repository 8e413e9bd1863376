/*
 * Reads a dotted version text as one integer by dropping the dots.
 */
#include "game/services/CurrentBundleVersion.h"

#include <charconv>

#include "engine/core/Log.h"

int32_t CurrentBundleVersion::GetBundleVersionCode() {
    return VersionCodeOf(version);
}

int32_t CurrentBundleVersion::VersionCodeOf(const std::string& versionText) {
    std::string digits;
    for (char c : versionText)
        if (c != '.') digits += c;
    int32_t code = 0;
    const char* end = digits.data() + digits.size();
    auto [last, error] = std::from_chars(digits.data(), end, code);
    // Comparing last with end refuses trailing text such as "1.0.4b", where parsing stops at the
    // b; the sign check refuses "-1.0", which reads as -10.
    if (digits.empty() || error != std::errc() || last != end || code < 0) {
        engine::Log::Error("vok CurrentBundleVersion: version \"" + versionText + "\" gives no version code");
        return 0;
    }
    return code;
}
