// Attribution in a real start-up: the conversion data arriving from the SDK's own thread, the device
// class, and the milestone events that go into the analytics queue.
#include <chrono>
#include <thread>

#include "../support/RealGameFixture.h"
#include "engine/core/Log.h"
#include "engine/core/SceneManager.h"
#include "engine/storage/StoredSettings.h"
#include "game/framework/EventCenter.h"
#include "game/framework/Timer.h"
#include "game/services/AFManager.h"
#include "game/services/AdsEvent.h"
#include "game/services/SDKID.h"
#include "game/services/SDKInitSuccessType.h"
#include "game/services/SDKInitType.h"
#include "game/services/SDKLocalData.h"
#include "game/services/VelkController.h"
#include "host/HostEnvironment.h"
#include "sdk/attribution/AttributionSdk.h"

namespace {

using Clock = std::chrono::steady_clock;

// Starts the game with a developer key in place; each test sets up memory, counters or stored
// settings before it calls Start.
class AttributionGame : public RealGameFixture {
  protected:
    void SetUp() override {
        RealGameFixture::SetUp();
        // Set before any Start, because with an empty key the attribution service does not start
        // at all.
        SDKID::AfDevKey = "testDevKey";
        // The delay is real time on the SDK's side: short enough for a quick test.
        sdk::AttributionSdk::SetDeliveryDelaySeconds(0.05);
    }
    void TearDown() override {
        // The key is static and would otherwise carry over into other tests.
        SDKID::AfDevKey.clear();
        RealGameFixture::TearDown();
    }

    // The values sent for a user property, in order.
    std::vector<std::string> PropertyTexts(const std::string& key) const {
        std::vector<std::string> sent;
        // Property sets without the key are skipped. Strings are taken without their JSON quotes
        // and other values as their JSON text, so "organic" gives organic and the number 3 gives
        // 3.
        for (const auto& p : analytics->properties)
            if (p.contains(key))
                sent.push_back(p[key].is_string() ? p[key].get<std::string>() : p[key].dump());
        return sent;
    }
    // Frames, in real time, until `done` holds; false after `limit` seconds.
    template <class Done>
    bool RunUntil(Done done, double limit = 5.0) {
        const auto deadline = Clock::now() + std::chrono::duration<double>(limit);
        // The condition comes first, so one that already holds runs no frame. The short sleep
        // gives the SDK's own thread real time to deliver between frames.
        while (!done()) {
            if (Clock::now() > deadline) return false;
            harness->Frames(1);
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return true;
    }
    // Null when no manager exists. The pointer belongs to the running game, so fetch it again
    // after a Restart.
    AFManager* Manager() {
        std::vector<AFManager*> found = engine::SceneManager::FindObjectsOfType<AFManager>();
        return found.empty() ? nullptr : found.front();
    }
    int EventCount(const std::string& name) const { return static_cast<int>(analytics->Named(name).size()); }
};

// One start-up and its expected outcome. In afsource an empty list means that no property is sent,
// while {""} means that it is sent with an empty text.
struct ConversionRow {
    const char* name;
    std::optional<std::string> conversion;  // the stored setting; none: the SDK's default
    std::optional<int> storedNature;        // "IsNatureUser" before the start
    int natureAfter;
    std::vector<std::string> afsource;  // the "afsource" values sent
    bool delivered = true;              // false: a conversion failure
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// ConversionRow. Failures then show the row's name instead of its bytes.
void PrintTo(const ConversionRow& row, std::ostream* out) {
    *out << row.name;
}

class AttributionThreads : public AttributionGame, public ::testing::WithParamInterface<ConversionRow> {};

TEST_P(AttributionThreads, ConversionDataFromTheSdkThreadDecideTheInstallKind) {
    const ConversionRow& row = GetParam();
    if (row.conversion) {
        engine::StoredSettings::SetString(sdk::AttributionSdk::kConversionSetting, *row.conversion);
    } else {
        // Removes any stored value, so that the SDK's own default applies.
        engine::StoredSettings::DeleteKey(sdk::AttributionSdk::kConversionSetting);
    }
    if (row.storedNature) engine::StoredSettings::SetInt("IsNatureUser", *row.storedNature);
    std::vector<SDKInitSuccessType> announced;
    // Registered before Start so that the announcement cannot be missed.
    EventCenter::AddListener(
        SDKInitType::InitSuccess,
        Action<SDKInitSuccessType>::Bind(nullptr, [&](SDKInitSuccessType t) { announced.push_back(t); }));
    engine::LogCapture log;
    Start(1);
    const char* logged = row.delivered ? "didReceiveConversionData" : "didReceiveConversionDataWithError";
    ASSERT_TRUE(RunUntil([&] { return log.Contains(logged); })) << row.name;
    // Two more frames let work that follows the log line finish before the checks.
    harness->Frames(2);

    EXPECT_EQ(engine::StoredSettings::GetInt("IsNatureUser", 0), row.natureAfter);
    EXPECT_EQ(PropertyTexts("afsource"), row.afsource);
    EXPECT_EQ(announced.size(), row.delivered ? 1u : 0u);
    if (row.delivered && !announced.empty()) {
        EXPECT_EQ(announced.front(), SDKInitSuccessType::AfInitSuccess);
    }
}

// The rows show how the data are read. Letter case is ignored and the source is sent in lower
// case: FaceBook_Ads becomes facebook_ads and the stored kind goes from 1 to 0. A paid install
// without a source sends an empty text and leaves the kind at 1. An empty object still counts as
// delivered but sends nothing, while text that is not JSON counts as a failure.
INSTANTIATE_TEST_SUITE_P(
    EveryKind, AttributionThreads,
    ::testing::Values(ConversionRow{"DefaultIsOrganic", std::nullopt, std::nullopt, 1, {"organic"}},
                      ConversionRow{"OrganicInCapitals", R"({"af_status":"ORGANIC"})", 0, 1, {"organic"}},
                      ConversionRow{"PaidInMixedCase",
                                    R"({"af_status":"Non-organic","media_source":"FaceBook_Ads"})",
                                    1,
                                    0,
                                    {"facebook_ads"}},
                      ConversionRow{"PaidWithoutASource", R"({"af_status":"Non-organic"})", 1, 1, {""}},
                      ConversionRow{"Empty", "{}", 1, 1, {}},
                      ConversionRow{"NotJson", "organic please", 1, 1, {}, false}),
    [](const ::testing::TestParamInfo<ConversionRow>& info) { return std::string(info.param.name); });

// Memory is rounded up to whole gigabytes of 1024 MB: 2970 gives 3, 2048 gives exactly 2 and 3073
// gives 4. In these rows 3 and 4 send milestones and 2 does not.
TEST_F(AttributionGame, MemoryDecidesWhetherMilestonesAreSent) {
    struct Row {
        int64_t megabytes;
        int gigabytes;
        bool milestones;
    };
    for (const Row& row : {Row{2970, 3, true}, Row{2048, 2, false}, Row{3073, 4, true}}) {
        host::HostEnvironment::SetSystemMemoryOverride(row.megabytes);
        analytics->events.clear();
        // Both counters start from nothing in each round; the fives left by the round before would
        // change the totals.
        engine::StoredSettings::DeleteKey("IntsertAdShowedCount");
        engine::StoredSettings::DeleteKey("RewardAdShowedCount");
        engine::LogCapture log;
        Start(2);
        ASSERT_NE(Manager(), nullptr);
        EXPECT_EQ(Manager()->deviceMemory, row.gigabytes) << row.megabytes;
        EXPECT_TRUE(log.Contains("[AF]设备内存" + std::to_string(row.gigabytes) + "G")) << row.megabytes;
        EXPECT_TRUE(log.Contains("[AF]设备是手机"));  // the 540x960 screen of the harness
        // The milestone looks at the sum of both counters: 5 + 0 reaches video_count_5, and the
        // next line makes it 5 + 5 for video_count_10.
        SDKLocalData::SetIntsertAdShowedCount(5);
        SDKLocalData::SetRewardAdShowedCount(5);
        EXPECT_EQ(EventCount("video_count_5"), row.milestones ? 1 : 0) << row.megabytes;
        EXPECT_EQ(EventCount("video_count_10"), row.milestones ? 1 : 0) << row.megabytes;
        Restart();
        host::HostEnvironment::SetSystemMemoryOverride(std::nullopt);
    }
}

// Totals of 44, 45, 49, 50 and 60 are tried in turn, and only 45 sends an event: 44 and 49 are not
// milestones, and from 50 on there are none.
TEST_F(AttributionGame, AdvertisementMilestonesStopBeforeFifty) {
    host::HostEnvironment::SetSystemMemoryOverride(8192);
    Start(2);
    struct Row {
        int inserts, rewards;
        const char* sent;  // nullptr: nothing
    };
    const Row rows[] = {{20, 24, nullptr},
                        {20, 25, "video_count_45"},
                        {24, 25, nullptr},
                        {25, 25, nullptr},
                        {30, 30, nullptr}};
    for (const Row& row : rows) {
        SDKLocalData::SetIntsertAdShowedCount(row.inserts);
        // Taken after the insert counter is set, because that call can change the total too. In
        // the fourth row it already makes 25 + 25 = 50 with the rewards left from the third.
        const size_t before = analytics->events.size();
        SDKLocalData::SetRewardAdShowedCount(row.rewards);
        std::vector<std::string> sent;
        for (size_t i = before; i < analytics->events.size(); ++i) sent.push_back(analytics->events[i].name);
        EXPECT_EQ(sent, row.sent ? std::vector<std::string>{row.sent} : std::vector<std::string>{})
            << row.inserts + row.rewards;
    }
}

TEST_F(AttributionGame, PlayTimeMilestonesRunUntilAnHourIsReached) {
    host::HostEnvironment::SetSystemMemoryOverride(8192);
    // An hour played already: the interval never starts.
    SDKLocalData::SetTotalOnLineTime(3600);
    Start(2);
    ASSERT_NE(Manager(), nullptr);
    EXPECT_FALSE(Timer::GetTimer(Action<>(Manager(), &AFManager::CheckUploadOnLineTime)).has_value());

    Restart();
    SDKLocalData::SetTotalOnLineTime(299);
    Start(2);
    // The analytics play clock would move the total on its own; here the test sets it.
    Timer::ClearTimer(Action<>(&VelkController::CalculateOnLineTime));
    // Set again because the play clock may have moved the total during the start-up.
    SDKLocalData::SetTotalOnLineTime(299);
    AFManager* manager = Manager();
    ASSERT_NE(manager, nullptr);
    EXPECT_TRUE(Timer::GetTimer(Action<>(manager, &AFManager::CheckUploadOnLineTime)).has_value());
    harness->Seconds(1.5);
    EXPECT_EQ(EventCount("online_time_Lv.5"), 0);
    // 300 seconds are five minutes, hence Lv.5; the 299 before it sent nothing.
    SDKLocalData::SetTotalOnLineTime(300);
    harness->Seconds(1.0);
    EXPECT_EQ(EventCount("online_time_Lv.5"), 1);
    SDKLocalData::SetTotalOnLineTime(3600);
    harness->Seconds(1.0);
    EXPECT_EQ(EventCount("online_time_Lv.60"), 1);
    // At exactly 3600 the running interval sends Lv.60 and stays registered. Only a check that
    // finds more than an hour, 3601 here, removes it. At start-up 3600 is already enough to keep
    // it from being registered.
    EXPECT_TRUE(Timer::GetTimer(Action<>(manager, &AFManager::CheckUploadOnLineTime)).has_value());
    SDKLocalData::SetTotalOnLineTime(3601);
    harness->Seconds(1.0);
    EXPECT_FALSE(Timer::GetTimer(Action<>(manager, &AFManager::CheckUploadOnLineTime)).has_value());
    EXPECT_EQ(EventCount("online_time_Lv.60"), 1);
}

// 2048 MB is the 2 GB class, so the total of 300 that sends Lv.5 on a larger device sends nothing
// here.
TEST_F(AttributionGame, ALowDeviceSendsNoPlayTimeMilestone) {
    host::HostEnvironment::SetSystemMemoryOverride(2048);
    SDKLocalData::SetTotalOnLineTime(300);
    Start(2);
    harness->Seconds(2.0);
    EXPECT_EQ(EventCount("online_time_Lv.5"), 0);
}

TEST_F(AttributionGame, WithoutADeveloperKeyNothingStarts) {
    engine::StoredSettings::SetInt("IsNatureUser", 0);
    Start(2);
    // The same manager given an empty key, with the SDK as it was before any start.
    sdk::AttributionSdk::ResetForTests();
    // Properties sent during the start-up must not count against the empty-key call.
    analytics->properties.clear();
    engine::LogCapture log;
    Manager()->Init("", "");
    harness->Seconds(1.0);
    EXPECT_TRUE(log.Contains(engine::LogLevel::Error, "请在菜单栏【SDK】中检查AfDevKey"));
    EXPECT_FALSE(sdk::AttributionSdk::IsStarted());
    EXPECT_FALSE(log.Contains("[AF]设备内存"));
    EXPECT_TRUE(PropertyTexts("afsource").empty());
    // The default of -1 tells a missing setting from the stored 0.
    EXPECT_EQ(engine::StoredSettings::GetInt("IsNatureUser", -1), 0);
}

TEST_F(AttributionGame, ADestroyedManagerStopsListeningToTheAdCounters) {
    host::HostEnvironment::SetSystemMemoryOverride(8192);
    Start(2);
    ASSERT_NE(Manager(), nullptr);
    // Compared as a difference, because other parts of the game may listen to the same event.
    const int listeners = EventCenter::ListenerCount(AdsEvent::广告次数变化);
    engine::Object::Destroy(Manager()->gameObject());
    // Gives the destruction a frame to take effect before the listeners are counted again.
    harness->Frames(1);
    EXPECT_EQ(EventCenter::ListenerCount(AdsEvent::广告次数变化), listeners - 1);
    // On this 8 GB device a total of 5 would send video_count_5 if the manager were still
    // listening.
    SDKLocalData::SetRewardAdShowedCount(5);
    EXPECT_EQ(EventCount("video_count_5"), 0);
}

}  // namespace
