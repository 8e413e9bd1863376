// SDKID: the ids of every outside SDK of this build. They start empty; InitIDs(), the first step of the
// SDK start-up, copies the Android overseas set into them. The values are build settings
// (cmake/SdkIds.cmake). Not secrets: every one of them ships inside the app.
#pragma once

#include <string>

// One build's eleven ids.
struct SDKIDSet {
    std::string ProjectId;        // 32 letters and digits: the configuration server's project
    std::string CrashReporterId;  // 10 lowercase hex digits
    std::string AfDevKey;         // 22 letters and digits: attribution developer key
    std::string AfAppId;          // attribution app id; empty on Android
    std::string VelkId;           // 24 lowercase hex digits: analytics SDK app id
    std::string TpAppId;          // 32 uppercase hex digits: ad-mediation app id
    std::string TpRewardVideoId;  // 32 uppercase hex digits each: the ad units
    std::string TpInsertId;
    std::string TpBannerId;
    std::string TpSpId;
    std::string TpAdmobAppID;  // 38 characters: publisher part ~ app part
};

// The three builds' sets; this desktop game is the Android overseas build.
struct SDKIDAndroidOverseas {
    static const SDKIDSet& Values();
};
struct SDKIDIosChina {
    static const SDKIDSet& Values();
};
struct SDKIDIosOverseas {
    static const SDKIDSet& Values();
};

struct SDKID {
    static inline std::string ProjectId;
    static inline std::string CrashReporterId;
    static inline std::string AfDevKey;
    static inline std::string AfAppId;
    static inline std::string VelkId;
    static inline std::string TpAppId;
    static inline std::string TpRewardVideoId;
    static inline std::string TpInsertId;
    static inline std::string TpBannerId;
    static inline std::string TpSpId;
    static inline std::string TpAdmobAppID;

    // Copies the Android overseas set into the fields above.
    static void InitIDs();
    // Every field empty again (test harness only).
    static void ResetForTests();
};
