// SDKID: the advertising unit ids of this build (the ad network issues them per app).
#pragma once

#include <string>

struct SDKID {
    static inline std::string ProjectId;
    static inline std::string CrashReporterId;
    static inline std::string AfDevKey;
    static inline std::string AfAppId;
    static inline std::string VelkId;
    static inline std::string TpRewardVideoId = "house_rewarded";
    static inline std::string TpInsertId = "house_interstitial";
    static inline std::string TpBannerId = "house_banner";
    static inline std::string TpSpId = "house_splash";

    static void InitIDs();
};
