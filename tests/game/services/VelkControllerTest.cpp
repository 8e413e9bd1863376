// VelkController's own events and counters on the headless engine: the first launch, the play clock's
// "app_run", focus changes, and the day counters over a series of launches.
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "../support/GameReset.h"
#include "../support/RecordingAnalytics.h"
#include "engine/core/Log.h"
#include "engine/storage/StoredSettings.h"
#include "game/framework/Timer.h"
#include "game/services/AdsController.h"
#include "game/services/AnalyticsController.h"
#include "game/services/SDKLocalData.h"
#include "game/services/VelkController.h"
#include "harness/GameHarness.h"

namespace {

// 2026-03-10 02:30 UTC, which is 10:30 in UTC+8, the zone of every analytics date.
constexpr double kFirstLaunch = 1773109800.0;

class VelkControllerTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // "day_first" follows the device's local calendar: make it the same UTC+8 as the other dates.
        const char* tz = std::getenv("TZ");
        savedTz = tz ? std::optional<std::string>(tz) : std::nullopt;
        ::setenv("TZ", "CST-8", 1);
        ::tzset();
        game_test::ResetGameSingletons();
        harness::HarnessOptions options;
        options.frameDt = 0.5f;
        options.wallClockStart = kFirstLaunch;
        harness = std::make_unique<harness::GameHarness>(options);
    }
    void TearDown() override {
        harness.reset();
        game_test::ResetGameSingletons();
        if (savedTz)
            ::setenv("TZ", savedTz->c_str(), 1);
        else
            ::unsetenv("TZ");
        ::tzset();
    }
    // A launch: the controller and its timer start afresh on the same stored settings.
    void Launch() {
        VelkController::ResetForTests();
        Timer::ClearTimers();
        analytics = std::make_shared<RecordingAnalytics>();
        VelkController::Init(analytics);
    }
    std::unique_ptr<harness::GameHarness> harness;
    std::shared_ptr<RecordingAnalytics> analytics;
    std::optional<std::string> savedTz;
};

nlohmann::ordered_json Json(const char* text) {
    return nlohmann::ordered_json::parse(text);
}

}  // namespace

TEST_F(VelkControllerTest, TheFirstLaunchSendsBothVersionsAndAFirstAppOpenAndTheNextCountsOn) {
    Launch();
    ASSERT_EQ(analytics->properties.size(), 2u);
    EXPECT_EQ(analytics->properties[0], Json(R"({"_inst_ver":"1.0.4"})"));
    EXPECT_EQ(analytics->properties[1], Json(R"({"_app_version":"1.0.4"})"));
    ASSERT_EQ(analytics->Names(), std::vector<std::string>{"app_open"});
    EXPECT_EQ(analytics->events[0].params.dump(),
              R"({"count":1,"life_first":true,"day_first":true,"_day":0,"user_day":1,"user_24h":1})");
    EXPECT_EQ(harness->Setting("FirstInstallVersion"), "1.0.4");
    EXPECT_EQ(harness->Setting("IsNewUser"), "0");

    harness->Seconds(60);
    Launch();
    ASSERT_EQ(analytics->properties.size(), 1u);
    EXPECT_EQ(analytics->properties[0], Json(R"({"_app_version":"1.0.4"})"));
    EXPECT_EQ(analytics->events[0].params.dump(),
              R"({"count":2,"life_first":false,"day_first":false,"_day":0,"user_day":1,"user_24h":1})");
}

TEST_F(VelkControllerTest, PlayReportsRunTimeEveryTwentySecondsAndOnLosingFocus) {
    Launch();
    harness->Seconds(45);
    auto runs = analytics->Named("app_run");
    ASSERT_EQ(runs.size(), 2u);
    EXPECT_EQ(runs[0].params["_duration"], 20);
    EXPECT_EQ(runs[1].params["_duration"], 20);
    EXPECT_EQ(analytics->properties.back(), Json(R"({"_active_duration":40})"));

    harness->Seconds(5);
    analytics->events.clear();
    VelkController::OnFocus(false);
    ASSERT_EQ(analytics->Names(), (std::vector<std::string>{"app_run", "app_background"}));
    EXPECT_EQ(analytics->events[0].params["_duration"], 10);  // 45 + 5 seconds: 10 since the last report
    EXPECT_EQ(analytics->events[1].params["mode_name"], "back");
    EXPECT_EQ(harness->Setting("TotalOnLineTime"), "50");
    EXPECT_EQ(harness->Setting("OnLineTime"), "0");

    // Away for 7.25 s: the game clock stands still, the real-time clock does not.
    harness->host().monotonicClock().Advance(7.25);
    VelkController::OnFocus(true);
    auto back = analytics->Named("app_foreground");
    ASSERT_EQ(back.size(), 1u);
    EXPECT_EQ(back[0].params["background_duration"], 7250);

    // While an advertisement is on screen the app goes to the background for it.
    AdsController::isPlayingRewardAd = true;
    VelkController::OnFocus(false);
    EXPECT_EQ(analytics->Named("app_background").back().params["mode_name"], "ad");
}

TEST_F(VelkControllerTest, TheFocusGainedAtStartUpCountsFromTheAppsStart) {
    harness->host().monotonicClock().Set(1.5);
    Launch();
    VelkController::OnFocus(true);
    auto back = analytics->Named("app_foreground");
    ASSERT_EQ(back.size(), 1u);
    EXPECT_EQ(back[0].params["background_duration"], 1500);
}

TEST_F(VelkControllerTest, DayCountersCountDaysNotLaunches) {
    // Hours after the first launch (10:30 UTC+8 on day 1) and the counters that launch sends.
    struct Case {
        double hours;
        int day, userDay, user24h;
        bool dayFirst;
    };
    const std::vector<Case> launches = {
        {0, 0, 1, 1, true},           // day 1, 10:30
        {5, 0, 1, 1, false},          // day 1, 15:30
        {20, 1, 2, 1, true},          // day 2, 06:30: a new calendar day, not yet 24 h
        {26, 1, 2, 2, false},         // day 2, 12:30: 24 h after the first launch
        {30, 1, 2, 2, false},         // day 2, 16:30: another launch the same day counts nothing
        {49, 2, 3, 2, true},          // day 3, 11:30: 23 h after the last counted 24 h mark
        {50.5, 2, 3, 3, false},       // day 3, 13:00
        {13.5 * 24, 13, 4, 4, true},  // two weeks later: one more day, one more return
    };
    for (const Case& c : launches) {
        harness->SetWallClock(kFirstLaunch + c.hours * 3600.0);
        Launch();
        const auto open = analytics->Named("app_open");
        ASSERT_EQ(open.size(), 1u);
        EXPECT_EQ(open[0].params["_day"], c.day) << c.hours << " h";
        EXPECT_EQ(open[0].params["user_day"], c.userDay) << c.hours << " h";
        EXPECT_EQ(open[0].params["user_24h"], c.user24h) << c.hours << " h";
        EXPECT_EQ(open[0].params["day_first"], c.dayFirst) << c.hours << " h";
    }
    EXPECT_EQ(harness->Setting("registerDate"), "2026/3/10 10:30");
}

TEST_F(VelkControllerTest, UnreadableStoredDatesAndCountersStartAgainWithAWarning) {
    engine::StoredSettings::SetString("registerDate", "next tuesday");
    engine::StoredSettings::SetString("lastOpenDate", "2026/2/30 10:00");
    engine::StoredSettings::SetInt("user_24h", -7);
    engine::StoredSettings::SetInt("user_day", 0);
    engine::StoredSettings::SetInt("IsNewUser", 0);
    engine::LogCapture log;
    Launch();
    EXPECT_TRUE(log.Contains(engine::LogLevel::Warning, "registerDate"));
    EXPECT_EQ(harness->Setting("registerDate"), "2026/3/10 10:30");
    EXPECT_EQ(analytics->Named("app_open")[0].params.dump(),
              R"({"count":2,"life_first":false,"day_first":true,"_day":0,"user_day":1,"user_24h":1})");
}

TEST(VelkControllerDates, ReadsOnlyTheFormItWrites) {
    struct Case {
        const char* text;
        bool ok;
    };
    for (const Case c : std::vector<Case>{{"2026/3/10 10:30", true},
                                          {"2026/12/31 23:59", true},
                                          {"2026/3/10 10:30:15", true},
                                          {"2026/3/10", true},
                                          {"2026/2/29 10:00", false},
                                          {"2026/13/1 10:00", false},
                                          {"2026/3/10 24:00", false},
                                          {"2026/3/10 10:30 PM", false},
                                          {"", false},
                                          {"10/3/2026", false}})
        EXPECT_EQ(VelkController::ParseDay(c.text).has_value(), c.ok) << c.text;
    EXPECT_EQ(*VelkController::ParseDay("1970/1/2 0:00"), 86400);
}

TEST(AnalyticsFacade, OddArgumentsAndRepeatedDayCountersAreRefusedAndNothingIsSent) {
    game_test::ResetGameSingletons();
    auto analytics = std::make_shared<RecordingAnalytics>();
    VelkController::platform = analytics;
    engine::LogCapture log;
    AnalyticsController::EventArgs("x", "a", 1, "b");
    EXPECT_TRUE(log.Contains(
        engine::LogLevel::Error,
        "[BuriedPoint] Event( string eventID, params object[] args ) Error: args length % 2 != 0"));
    AnalyticsParams dic{{"user_day", 3}};
    AnalyticsController::Event("y", dic);
    EXPECT_TRUE(analytics->events.empty());
    // Before Init nothing is installed: events are built and dropped without a word.
    VelkController::platform.reset();
    log.Clear();
    AnalyticsController::EventArgs("z", "k", 1);
    AnalyticsController::SetCurrentLevelProperty(4);
    EXPECT_EQ(log.Count(engine::LogLevel::Error), 0);
    game_test::ResetGameSingletons();
}

namespace {

// Keeps the JSON texts as given, not parsed: the whole-number events are written by hand and must read
// exactly as the JSON library writes them.
class RawAnalytics : public VelkPlatformBase {
  public:
    std::vector<std::string> events;
    std::vector<std::string> properties;
    void OnNewEvent(const std::string& eventId, const std::string& json) override {
        events.push_back(eventId + " " + json);
    }
    void FlushCurrentUserInfo(const std::string& json) override { properties.push_back(json); }
};

}  // namespace

TEST(VelkControllerJson, EverySingleValueEventAndPropertyReadsAsTheJsonLibraryWritesIt) {
    game_test::ResetGameSingletons();
    auto raw = std::make_shared<RawAnalytics>();
    VelkController::platform = raw;
    VelkController::targetDay = 12;
    VelkController::realDay = 3;
    VelkController::userDay = 2;
    struct Case {
        std::string key;
        AnalyticsValue value;
    };
    const std::vector<Case> cases = {
        {"_duration", 20},
        {"_active_duration", 40},
        {"n", std::numeric_limits<int32_t>::min()},
        {"n", std::numeric_limits<int32_t>::max()},
        {"", 0},
        {"quote\"and\\slash", 7},  // escaped: the ordinary way
        {"tab\there", -1},
        {"caf\xc3\xa9", 5},
        {"a_key_longer_than_any_kept_room_would_guess_at_first_sight_of_it_at_all_really", 123456},
        {"mode_name", std::string("back")},
        {"ratio", 0.5f},
        {"flag", true},
    };
    for (const Case& c : cases) {
        raw->events.clear();
        raw->properties.clear();
        VelkController::OnNewEvent("e", c.key, c.value);
        VelkController::FlushCurrentUserInfo(c.key, c.value);
        AnalyticsParams event{{c.key, c.value}, {"_day", 12}, {"user_day", 3}, {"user_24h", 2}};
        AnalyticsParams property{{c.key, c.value}};
        EXPECT_EQ(raw->events, std::vector<std::string>{"e " + event.ToJson()}) << c.key;
        EXPECT_EQ(raw->properties, std::vector<std::string>{property.ToJson()}) << c.key;
    }

    // A lone day counter is refused as in any other event.
    raw->events.clear();
    engine::LogCapture log;
    VelkController::OnNewEvent("e", "user_day", 1);
    EXPECT_TRUE(raw->events.empty());
    EXPECT_TRUE(log.Contains(engine::LogLevel::Error,
                             "VelkController: event e already holds a day counter key; it is not sent"));
    game_test::ResetGameSingletons();
}
