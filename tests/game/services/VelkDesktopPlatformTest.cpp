// The desktop analytics platform under VelkController: what the first launch reports lands in the
// queue beside the stored settings, each with a log line naming its id; without a data folder nothing
// is queued and the game goes on.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include <nlohmann/json.hpp>

#include "../support/GameReset.h"
#include "engine/core/Log.h"
#include "engine/storage/StoredSettings.h"
#include "game/services/VelkController.h"
#include "game/services/VelkDesktopPlatform.h"
#include "harness/GameHarness.h"
#include "sdk/analytics/AnalyticsQueue.h"
#include "sdk/analytics/AnalyticsSdk.h"

namespace fs = std::filesystem;

namespace {

// Gives each test a harness, freshly reset singletons and an empty folder. The stored settings are
// not opened here, so each test decides whether the platform has a data folder.
struct VelkDesktopPlatformTest : ::testing::Test {
    void SetUp() override {
        game_test::ResetGameSingletons();
        harness = std::make_unique<harness::GameHarness>();
        // The process id keeps test binaries running at the same time apart; the removal below
        // clears what an earlier process with the same id may have left.
        dir = fs::temp_directory_path() / ("muster-velk-desktop-" + std::to_string(::getpid()));
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    void TearDown() override {
        // Undoes SetUp in reverse: the harness goes before the singletons are reset, and the
        // folder goes last, once the test's work in it is over.
        harness.reset();
        game_test::ResetGameSingletons();
        fs::remove_all(dir);
    }
    std::unique_ptr<harness::GameHarness> harness;
    fs::path dir;
};

}  // namespace

TEST_F(VelkDesktopPlatformTest, TheFirstLaunchIsQueuedBesideTheStoredSettings) {
    // Has to come before Create(): the other test leaves it out, and there Create() warns that it
    // has no data folder.
    ASSERT_TRUE(engine::StoredSettings::Open(dir / "settings.db"));
    engine::StoredSettings::SetString(VelkDesktopPlatform::kUrlKey, "");  // stay offline
    // Captures from before Init, since the lines checked at the end are written while the platform
    // starts up.
    engine::LogCapture log;
    VelkController::Init(VelkDesktopPlatform::Create());
    // The SDK is stopped first, as the test then opens analytics.db through a queue of its own.
    sdk::AnalyticsSdk::Stop();

    sdk::AnalyticsQueue queue;
    ASSERT_TRUE(queue.Open(dir / "analytics.db", sdk::AnalyticsQueue::kDefaultCapacity, true));
    std::vector<std::string> seen;
    // Asks for up to ten though three are expected, so an extra event would fail the comparison,
    // as would a changed order.
    for (const sdk::QueuedEvent& e : queue.Tail(10)) seen.push_back(e.event + " " + e.params);
    EXPECT_EQ(
        seen,
        (std::vector<std::string>{
            R"($user_property {"_inst_ver":"1.0.4"})", R"($user_property {"_app_version":"1.0.4"})",
            R"(app_open {"count":1,"life_first":true,"day_first":true,"_day":0,"user_day":1,"user_24h":1})"}));
    // An id is the install id, a dash and the event's place in the queue: the two properties take
    // -1 and -2, so app_open ends in -3.
    const std::string id = queue.InstallId() + "-3";
    EXPECT_TRUE(log.Contains(engine::LogLevel::Info, "[----打点测试----] onNewEvent app_open {\"count\":1,"));
    EXPECT_TRUE(log.Contains(engine::LogLevel::Info, " id=" + id));
    // Whole lines, as an event's and a property's are made in kept texts.
    EXPECT_TRUE(log.Contains(engine::LogLevel::Info,
                             "[----打点测试----] onNewEvent app_open {\"count\":1,\"life_first\":true,"
                             "\"day_first\":true,\"_day\":0,\"user_day\":1,\"user_24h\":1} id=" +
                                 id));
    EXPECT_TRUE(log.Contains(
        engine::LogLevel::Info,
        "[----打点测试----] flushCurrentUserInfo {\"_inst_ver\":\"1.0.4\"} id=" + queue.InstallId() + "-1"));
    EXPECT_TRUE(log.Contains(engine::LogLevel::Warning, "no collector address"));
}

TEST_F(VelkDesktopPlatformTest, WithoutADataFolderEventsAreRefusedWithALineAndNothingIsWritten) {
    engine::LogCapture log;
    auto platform = VelkDesktopPlatform::Create();
    EXPECT_TRUE(log.Contains(engine::LogLevel::Warning, "no data folder"));
    // Called directly, without VelkController: the platform still exists without a folder and
    // answers the event with an error line.
    platform->OnNewEvent("app_open", "{}");
    EXPECT_TRUE(log.Contains(engine::LogLevel::Error, "onNewEvent app_open {} was not queued"));
    EXPECT_TRUE(fs::is_empty(dir));
}
