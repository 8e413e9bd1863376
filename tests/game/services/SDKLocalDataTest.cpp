// The SDK layer's stored flags: their keys and defaults, the counter broadcasts, and the first launch
// of a local day.
#include "game/services/SDKLocalData.h"

#include <gtest/gtest.h>

#include <ctime>
#include <string>
#include <vector>

#include "../support/GameReset.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/storage/StoredSettings.h"
#include "game/framework/EventCenter.h"
#include "game/services/AdsEvent.h"

namespace {

// The broadcast tests use a plain function as the listener, so what it sees is kept in file-level
// variables; a test that counts must first set this one back to 0.
int broadcasts = 0;
// Starts at -1, which two counters rising from zero cannot add up to, so a listener that did not
// run is not mistaken for one that read 0.
int countWhenBroadcast = -1;
void OnCountChanged() {
    ++broadcasts;
    // Reads the counters back from inside the broadcast. A setter that broadcast before storing
    // would leave the old sum here, 0 instead of 1 after the first write.
    countWhenBroadcast = SDKLocalData::RewardAdShowedCount() + SDKLocalData::IntsertAdShowedCount();
}

// Unix seconds of a local date and time.
double LocalTime(int year, int month, int day, int hour) {
    std::tm t{};
    // std::tm counts years from 1900 and months from 0, so June 2026 goes in as 126 and 5.
    t.tm_year = year - 1900;
    t.tm_mon = month - 1;
    t.tm_mday = day;
    t.tm_hour = hour;
    // -1 lets mktime work out whether daylight saving applies on that date; a fixed 0 would move
    // the result by an hour in zones with summer time.
    t.tm_isdst = -1;
    return static_cast<double>(std::mktime(&t));
}

class SDKLocalDataTest : public ::testing::Test {
  protected:
    void SetUp() override {
        game_test::ResetGameSingletons();
        engine::StoredSettings::ResetForTests();
    }
    void TearDown() override {
        // The clock source is process-wide, so the fixed noon of the day test is taken out before
        // another test runs.
        engine::WallClock::SetSource({});
        engine::StoredSettings::ResetForTests();
        game_test::ResetGameSingletons();
    }
};

}  // namespace

TEST_F(SDKLocalDataTest, DefaultsAndStoredFormsAreThoseOfTheStore) {
    EXPECT_FALSE(SDKLocalData::IsNatureUser());
    EXPECT_TRUE(SDKLocalData::IsNewUser());
    EXPECT_EQ(SDKLocalData::CurrentVersionLaunchCount(), 1);
    EXPECT_EQ(SDKLocalData::FirstInstallVersion(), "");
    EXPECT_EQ(SDKLocalData::OnLineTime(), 0);
    SDKLocalData::SetIsNatureUser(true);
    SDKLocalData::SetIsNewUser(false);
    SDKLocalData::SetTotalOnLineTime(3601);
    SDKLocalData::SetFirstInstallVersion("1.0.4");
    // Flags are stored as the integers 1 and 0. The default of -1 tells an absent key from a
    // stored 0.
    EXPECT_EQ(engine::StoredSettings::GetInt("IsNatureUser", -1), 1);
    EXPECT_EQ(engine::StoredSettings::GetInt("IsNewUser", -1), 0);
    EXPECT_EQ(engine::StoredSettings::GetInt("TotalOnLineTime", -1), 3601);
    EXPECT_EQ(engine::StoredSettings::GetString("FirstInstallVersion"), "1.0.4");
    engine::StoredSettings::SetInt("IsNatureUser", 2);
    EXPECT_FALSE(SDKLocalData::IsNatureUser()) << "only 1 is true";
}

TEST_F(SDKLocalDataTest, EachCounterWriteBroadcastsOnceAfterTheValueChanged) {
    broadcasts = 0;
    EventCenter::AddListener(AdsEvent::广告次数变化, &OnCountChanged);
    SDKLocalData::SetRewardAdShowedCount(SDKLocalData::RewardAdShowedCount() + 1);
    EXPECT_EQ(broadcasts, 1);
    EXPECT_EQ(countWhenBroadcast, 1);
    // The second write goes to the other counter, so the listener must see 1 + 1 = 2.
    SDKLocalData::SetIntsertAdShowedCount(SDKLocalData::IntsertAdShowedCount() + 1);
    EXPECT_EQ(broadcasts, 2);
    EXPECT_EQ(countWhenBroadcast, 2);
}

TEST_F(SDKLocalDataTest, TheFirstLaunchOfALocalDayIsToldOnce) {
    struct Case {
        const char* name;
        const char* stored;  // nullptr: absent
        bool first;
        bool warned;
    };
    // The month and year rows carry a day or month number above that of the current date, 15 June
    // 2026: comparing days alone would take 20 May for a later day. Text that does not parse in
    // full counts as a first launch and also gives a warning.
    const std::vector<Case> cases = {
        {"never launched", nullptr, true, false},
        {"earlier today", "2026-06-15 08:00:00", false, false},
        {"yesterday", "2026-06-14 23:59:59", true, false},
        {"last month, later day", "2026-05-20 10:00:00", true, false},
        {"last year, later month", "2025-12-31 10:00:00", true, false},
        {"not a date", "yesterday", true, true},
        {"a date with junk after it", "2026-06-15 08:00:00x", true, true},
    };
    engine::WallClock::SetSource([] { return LocalTime(2026, 6, 15, 12); });
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Removes the stamp the previous case left, so a null entry means an absent key wherever
        // it stands in the table.
        engine::StoredSettings::DeleteAll();
        if (c.stored != nullptr) engine::StoredSettings::SetString(SDKLocalData::kLastDayKey, c.stored);
        // A new capture for each case, so the warning count covers this case only.
        engine::LogCapture log;
        EXPECT_EQ(SDKLocalData::IsTodayFirstLaunch(), c.first);
        EXPECT_EQ(log.Count(engine::LogLevel::Warning), c.warned ? 1 : 0);
        if (c.first) {
            EXPECT_EQ(engine::StoredSettings::GetString(SDKLocalData::kLastDayKey), "2026-06-15 12:00:00");
            EXPECT_FALSE(SDKLocalData::IsTodayFirstLaunch()) << "the second call of the day";
        } else {
            EXPECT_EQ(engine::StoredSettings::GetString(SDKLocalData::kLastDayKey), c.stored)
                << "nothing stored";
        }
    }
}
