/*
 * Drives the ad controller with a scripted network and a recording analytics platform, then
 * compares the exact events each request leaves behind. The fixture resets the game's singletons
 * around every test, because the controllers keep their state in statics, and moves game time
 * through the harness instead of waiting. Tests that call StartAds go through the adapter; the
 * first one does not, and so takes the path without advertisements. The last test needs no ad
 * layer and checks how event parameters are ordered, refused or dropped.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "../../engine/assets/TestPackage.h"
#include "../support/GameReset.h"
#include "../support/RecordingAnalytics.h"
#include "../support/SceneWithoutPlane.h"
#include "engine/assets/Assets.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/SceneManager.h"
#include "engine/core/Time.h"
#include "engine/storage/StoredSettings.h"
#include "game/data/DataManager.h"
#include "game/data/GameConfig.h"
#include "game/framework/Util.h"
#include "game/services/AdsController.h"
#include "game/services/AnalyticsController.h"
#include "game/services/OnLineConfig.h"
#include "game/services/SDKID.h"
#include "game/services/SDKLocalData.h"
#include "game/services/VelkController.h"
#include "harness/GameHarness.h"
#include "host/HostActivity.h"

namespace {

// An ad network whose readiness the test decides; it records what it was asked to show.
class ScriptedAdapter : public AdsPlatformBase {
  public:
    // Both flags start false, so a test that leaves them alone gets the path where no ad is ready.
    bool rewardReady = false;
    bool insertReady = false;
    std::vector<std::string> shown;
    // Holds the controller's close callback until the test calls it with true or false, which
    // decides when the video ends and whether it was earned. It is empty until PlayRewardAd has
    // run.
    std::function<void(bool)> pendingRewardClose;

    void InitAdId(const std::string&, const std::string&, const std::string&, const std::string&) override {}
    void InitRewardAd() override {}
    void InitInsertAd() override {}
    void InitBanner() override {}
    bool IsRewardAdReady() override { return rewardReady; }
    void PlayRewardAd(std::function<void(bool)> onClose, const std::string& source) override {
        shown.push_back("reward:" + source);
        pendingRewardClose = std::move(onClose);
    }
    bool IsInsertAdReady() override { return insertReady; }
    void PlayInsertAd(std::function<void()>, const std::string& source) override {
        // The close callback is ignored, so an interstitial shown here never reports that it
        // ended.
        shown.push_back("insert:" + source);
    }
    bool IsBannerReady() override { return false; }
    void ShowBanner() override {}
    void HideBanner() override {}
};

class AdsControllerTest : public ::testing::Test {
    game_test::SceneWithoutPlane noPlane;  // first, so it outlives everything the test makes

  protected:
    void SetUp() override {
        game_test::ResetGameSingletons();
        harness = std::make_unique<harness::GameHarness>();
        builtin.Write("SDKManager.json", R"({"name": "SDKManager"})");
        builtin.Write("Prefab/DebugConsole.json", R"({"name": "DebugConsole"})");
        engine::Assets::SetBuiltinRoot(builtin.path);
        analytics = std::make_shared<RecordingAnalytics>();
        // The fixture and the controller share this recorder, so tests can read the events
        // directly.
        VelkController::platform = analytics;
        scene = &engine::SceneManager::CreateScene("StartScene");
        // Past the two-second request throttle of a fresh launch.
        harness->Seconds(3.0);
    }
    void TearDown() override {
        // The harness goes first, so the game has ended before its singletons are reset. The asset
        // root is cleared while the folder it points to still exists.
        harness.reset();
        game_test::ResetGameSingletons();
        engine::Assets::SetBuiltinRoot({});
    }
    // A release run with the ad layer started on `adapter`.
    void StartAds(std::shared_ptr<ScriptedAdapter> adapter) {
        // The run mode is in place before the GameConfig component is created.
        GameConfig::processRunMode = RunMode::Release;
        GameConfig::processRunModeSet = true;
        engine::GameObject::Create("GameConfig", *scene)->AddComponent<GameConfig>();
        SDKID::InitIDs();  // as the SDK start-up step does before the ad layer starts
        AdsController::Init(adapter);
    }

    testing_assets::TempFolder builtin;
    std::unique_ptr<harness::GameHarness> harness;
    std::shared_ptr<RecordingAnalytics> analytics;
    engine::Scene* scene = nullptr;
};

}  // namespace

TEST_F(AdsControllerTest, WithoutAdvertisementsARewardIsPaidOnTheNextTurnAndReported) {
    int paid = 0;
    AdsController::PlayRewardAd([&] { ++paid; }, "离线收益");
    // The reward must not be paid inside the call itself; it arrives with the next frame.
    EXPECT_EQ(paid, 0);
    EXPECT_EQ(analytics->Names(), (std::vector<std::string>{"video_click"}));

    harness->Frames(1);
    EXPECT_EQ(paid, 1);
    // video_fail follows even a paid reward: it is sent when the video closes, not just when it
    // fails.
    EXPECT_EQ(analytics->Names(), (std::vector<std::string>{"video_click", "video_success", "video_fail"}));
    EXPECT_EQ(SDKLocalData::RewardAdShowedCount(), 1);
    EXPECT_FALSE(host::HostActivity::currentActivity().isPlayingAd());
    const auto& click = analytics->events.front().params;
    // Comparing the dumped text also checks key order: the page's name and level first, then the
    // three day counters.
    EXPECT_EQ(click.dump(), R"({"video_name":"离线收益","mode_level":0,"_day":0,"user_day":0,"user_24h":0})");
}

TEST_F(AdsControllerTest, ARequestWithNoAdReadyIsReportedAndTheNextIsThrottledForTwoSeconds) {
    auto adapter = std::make_shared<ScriptedAdapter>();
    StartAds(adapter);
    int paid = 0;
    AdsController::PlayRewardAd([&] { ++paid; }, "金币补给");
    EXPECT_EQ(analytics->Names(), (std::vector<std::string>{"video_click", "video_noAds"}));

    // The request at 1.5 s is dropped and must not restart the two seconds: the next comes at 2.1
    // s after the first, only 0.6 s after the dropped one, and is accepted.
    harness->Seconds(1.5);
    AdsController::PlayRewardAd([&] { ++paid; }, "金币补给");
    EXPECT_EQ(analytics->events.size(), 2u) << "a second tap within two seconds is dropped silently";

    harness->Seconds(0.6);
    adapter->rewardReady = true;
    AdsController::PlayRewardAd([&] { ++paid; }, "金币补给");
    EXPECT_EQ(adapter->shown, (std::vector<std::string>{"reward:金币补给"}));
    EXPECT_TRUE(host::HostActivity::currentActivity().isPlayingAd());

    // Closed without the reward: reported as closed only, nothing paid.
    adapter->pendingRewardClose(false);
    harness->Frames(1);
    EXPECT_EQ(paid, 0);
    EXPECT_EQ(analytics->Names().back(), "video_fail");
    // Only videos that earned their reward are counted.
    EXPECT_EQ(SDKLocalData::RewardAdShowedCount(), 0);
    // The flag stays for half a second after the close, then the host is told.
    EXPECT_TRUE(AdsController::isPlayingRewardAd);
    harness->Seconds(0.6);
    EXPECT_FALSE(AdsController::isPlayingRewardAd);
    EXPECT_FALSE(host::HostActivity::currentActivity().isPlayingAd());
}

TEST_F(AdsControllerTest, InterstitialsFollowThePacingOfTheLastAdvertisement) {
    auto adapter = std::make_shared<ScriptedAdapter>();
    adapter->insertReady = true;
    StartAds(adapter);
    // Index 0 is the normal wait in seconds and index 1 the wait after a rewarded video.
    OnLineConfig::buyer = {60, 30, 60};

    // 59.9 s is just short of 60, so the request is reported as insert_all but nothing is shown.
    AdsController::lastAdOverTime = engine::Time::time() - 59.9f;
    AdsController::PlayInsertAd("GameOverInsert");
    EXPECT_EQ(analytics->Names(), (std::vector<std::string>{"insert_all"}));

    // The limit is inclusive: exactly 60 s is enough.
    AdsController::lastAdOverTime = engine::Time::time() - 60.0f;
    AdsController::PlayInsertAd("GameOverInsert");
    EXPECT_EQ(adapter->shown, (std::vector<std::string>{"insert:GameOverInsert"}));

    // After a rewarded video the shorter interval of index 1 applies.
    Util::isRewardAdOver = true;
    EXPECT_FLOAT_EQ(AdsController::GetInsertAdInterval(), 30.0f);
    // isRewardAdOver is still true, so the change from 30 to 60 comes from the choice of array
    // alone.
    SDKLocalData::SetIsNatureUser(true);
    EXPECT_FLOAT_EQ(AdsController::GetInsertAdInterval(), 60.0f) << "organic installs use their own array";

    // Unlike a request held back by pacing, which still sends insert_all, this switch ends the
    // call before any event.
    DataManager::GetInstance().showInsertAd = false;
    const size_t before = analytics->events.size();
    AdsController::PlayInsertAd("GameOverInsert");
    EXPECT_EQ(analytics->events.size(), before) << "the developer switch reports nothing";
}

// There is no fixture here, so the test resets the shared statics itself at both ends.
TEST(AnalyticsControllerTest, ParametersKeepTheirOrderAndRefuseBadInput) {
    game_test::ResetGameSingletons();
    auto analytics = std::make_shared<RecordingAnalytics>();
    VelkController::platform = analytics;
    VelkController::targetDay = 3;

    engine::LogCapture log;
    // The key "b" has no value, so the whole event is refused with an error line instead of being
    // sent with "a" alone.
    AnalyticsController::EventArgs("x", "a", 1, "b");
    EXPECT_TRUE(log.Contains(engine::LogLevel::Error, "[BuriedPoint]"));
    EXPECT_TRUE(analytics->events.empty());

    AnalyticsController::Event("game_fail", AnalyticsParams{{"mode_level", 4}, {"mode_level_score", 0.5f}});
    ASSERT_EQ(analytics->events.size(), 1u);
    EXPECT_EQ(analytics->events[0].params.dump(),
              R"({"mode_level":4,"mode_level_score":0.5,"_day":3,"user_day":0,"user_24h":0})");

    // _day is one of the counters appended to every event, so a caller's own value would clash
    // with it.
    AnalyticsController::Event("bad", AnalyticsParams{{"_day", 1}});
    EXPECT_EQ(analytics->events.size(), 1u) << "a caller's day counter makes the event fail";

    AnalyticsController::SetABTest1GroupProperty("c");
    ASSERT_EQ(analytics->properties.size(), 1u);
    EXPECT_EQ(analytics->properties[0].dump(), R"({"_chnl_ab":"c"})");

    // The local pointer keeps the recorder alive, so its unchanged event count can still be read
    // afterwards.
    VelkController::platform.reset();
    AnalyticsController::EventArgs("dropped", "k", 1);  // before the platform: built and dropped
    EXPECT_EQ(analytics->events.size(), 1u);
    game_test::ResetGameSingletons();
}
