// The SDK ids of the build: empty until InitIDs, then the Android overseas set, each of the shape its
// SDK issues (a value of another shape would be turned away by that SDK at start-up).
#include "game/services/SDKID.h"

#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

#include "../support/GameReset.h"

TEST(SDKIDTest, InitIDsCopiesTheAndroidOverseasSetAndEveryIdHasItsShape) {
    game_test::ResetGameSingletons();
    EXPECT_EQ(SDKID::TpRewardVideoId, "");
    EXPECT_EQ(SDKID::ProjectId, "");
    SDKID::InitIDs();
    struct Shape {
        const char* name;
        const std::string& value;
        const char* pattern;
    };
    const std::vector<Shape> shapes = {
        {"ProjectId", SDKID::ProjectId, "[A-Za-z0-9]{32}"},
        {"CrashReporterId", SDKID::CrashReporterId, "[0-9a-f]{10}"},
        {"AfDevKey", SDKID::AfDevKey, "[A-Za-z0-9]{22}"},
        {"AfAppId", SDKID::AfAppId, ""},
        {"VelkId", SDKID::VelkId, "[0-9a-f]{24}"},
        {"TpAppId", SDKID::TpAppId, "[0-9A-F]{32}"},
        {"TpRewardVideoId", SDKID::TpRewardVideoId, "[0-9A-F]{32}"},
        {"TpInsertId", SDKID::TpInsertId, "[0-9A-F]{32}"},
        {"TpBannerId", SDKID::TpBannerId, "[0-9A-F]{32}"},
        {"TpSpId", SDKID::TpSpId, "[0-9A-F]{32}"},
        {"TpAdmobAppID", SDKID::TpAdmobAppID, "ca-app-pub-[0-9]{16}~[0-9]{10}"},
    };
    for (const Shape& s : shapes)
        EXPECT_TRUE(std::regex_match(s.value, std::regex(s.pattern))) << s.name << " " << s.value;
    EXPECT_EQ(SDKID::TpAdmobAppID.size(), 38u);
    // The four ad units are told apart by their ids.
    EXPECT_NE(SDKID::TpRewardVideoId, SDKID::TpInsertId);
    EXPECT_NE(SDKID::TpInsertId, SDKID::TpBannerId);
    EXPECT_NE(SDKID::TpBannerId, SDKID::TpSpId);
    EXPECT_EQ(SDKID::ProjectId, SDKIDAndroidOverseas::Values().ProjectId);
    EXPECT_NE(SDKID::ProjectId, SDKIDIosOverseas::Values().ProjectId);
    game_test::ResetGameSingletons();
    EXPECT_EQ(SDKID::TpRewardVideoId, "");
}
