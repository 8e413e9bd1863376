// CurrentBundleVersion: the app's version text and the number made from it that selects the remote
// configuration ("1.0.4" gives 104).
#pragma once

#include <cstdint>
#include <string>

class CurrentBundleVersion {
  public:
    static inline std::string version = MUSTER_VERSION_TEXT;

    // The version's pieces between the dots, concatenated and read as a 32-bit integer; 0 (logged) when
    // that is not a number that fits.
    static int32_t GetBundleVersionCode();
    static int32_t bunldeVersionCode() { return GetBundleVersionCode(); }
    // The same rule for any version text.
    static int32_t VersionCodeOf(const std::string& versionText);
};
