// The advertising policy started the way the game starts it, over the real house ad network and its
// HouseAdPage: what a player sees and is paid, the knobs in the stored settings, failed shows, the
// shutdown, and a long randomised run of sessions (suite names ending in Threads run under TSan too).
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "../support/AdTestSupport.h"
#include "../support/GameReset.h"
#include "../support/OfflineConfig.h"
#include "../support/RecordingAnalytics.h"
#include "../support/SceneWithoutPlane.h"
#include "engine/assets/Assets.h"
#include "engine/core/Dispatcher.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Runtime.h"
#include "engine/core/SceneManager.h"
#include "engine/core/Time.h"
#include "engine/storage/StoredSettings.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "game/GameMain.h"
#include "game/data/GameConfig.h"
#include "game/framework/Util.h"
#include "game/services/AdsController.h"
#include "game/services/AdsTpPlatform.h"
#include "game/services/OnLineConfig.h"
#include "game/services/SDKID.h"
#include "game/services/SDKLocalData.h"
#include "game/services/VelkController.h"
#include "harness/GameHarness.h"
#include "host/HostActivity.h"
#include "sdk/ads/HouseAdPage.h"

namespace {

using Names = std::vector<std::string>;

class AdsOverHouseNetwork : public ::testing::Test {
    game_test::SceneWithoutPlane noPlane;  // first, so it outlives everything the test makes

  protected:
    void SetUp() override {
        game_test::ResetGameSingletons();
        RegisterGameComponents();
        harness = std::make_unique<harness::GameHarness>();
        engine::Assets::SetBuiltinRoot(std::filesystem::path(MUSTER_BUILD_DIR) / "builtin");
        analytics = std::make_shared<RecordingAnalytics>();
        VelkController::platform = analytics;
        scene = &engine::SceneManager::CreateScene("StartScene");
        offlineConfig.emplace();
        harness->Seconds(3.0);  // past the request throttle of a fresh launch
    }
    void TearDown() override {
        if (offlineConfig) offlineConfig->Check();
        offlineConfig.reset();
        harness.reset();
        game_test::ResetGameSingletons();
        engine::Assets::SetBuiltinRoot({});
    }
    // The scene's configuration in `mode`; it makes the SDK manager, which starts the ad layer.
    void Launch(RunMode mode) {
        GameConfig::processRunMode = mode;
        GameConfig::processRunModeSet = true;
        engine::GameObject::Create("GameConfig", *scene)->AddComponent<GameConfig>();
        harness->Frames(1);
    }
    // The ad layer over a quick network shown with HouseAdPage.
    void LaunchWith(sdk::ads::HouseAdConfig config) {
        GameConfig::processRunMode = RunMode::Release;
        GameConfig::processRunModeSet = true;
        engine::GameObject::Create("GameConfig", *scene)->AddComponent<GameConfig>();
        AdsController::adsInstance.reset();
        SDKID::InitIDs();
        auto adapter = std::make_shared<AdsTpPlatform>(std::make_shared<sdk::ads::HouseAdNetwork>(config));
        AdsController::Init(adapter);
    }
    AdsTpPlatform& Adapter() { return dynamic_cast<AdsTpPlatform&>(*AdsController::adsInstance); }
    bool Until(const std::function<bool()>& done, double seconds = 5.0) {
        return FramesUntil(*harness, done, seconds);
    }
    engine::GameObject* Page() { return harness->Find("HouseAdPage"); }
    bool Shown(const char* path) {
        engine::GameObject* o = harness->Find(path);
        return o != nullptr && o->activeInHierarchy();
    }
    // The policy's events from index `first` on (the revenue reports of impressions left out).
    Names NamesFrom(size_t first) const {
        Names names;
        // The ad policy's own events: revenue, the app's life-cycle reports and the attribution
        // milestones ("video_count_N", "online_time_Lv.N") are not part of it.
        for (size_t i = first; i < analytics->events.size(); ++i) {
            const std::string& name = analytics->events[i].name;
            if (name != "ads_revenue" && name.rfind("app_", 0) != 0 && name.rfind("$", 0) != 0 &&
                name.rfind("video_count_", 0) != 0 && name.rfind("online_time_", 0) != 0)
                names.push_back(name);
        }
        return names;
    }
    size_t PolicyEventCount() const { return NamesFrom(0).size(); }

    std::unique_ptr<harness::GameHarness> harness;
    std::optional<game_test::OfflineConfig> offlineConfig;
    std::shared_ptr<RecordingAnalytics> analytics;
    engine::Scene* scene = nullptr;
};

}  // namespace

TEST_F(AdsOverHouseNetwork, ADebugRunStartsNoNetworkAndAReleaseRunStartsTheHouseNetwork) {
    Launch(RunMode::Debug);
    EXPECT_FALSE(AdsController::skipAd);
    EXPECT_EQ(AdsController::adsInstance, nullptr) << "no advertisements: no adapter, no thread";
    int paid = 0;
    // With no adapter the request is still honoured: the reward is paid on the next frame, so a
    // debug build can be played through without ads.
    AdsController::PlayRewardAd([&] { ++paid; }, "2倍招募近战");
    harness->Frames(1);
    EXPECT_EQ(paid, 1);

    // A second launch inside one test repeats what TearDown and SetUp do, in the same order. The
    // recorder is not installed again, as this half reads no events.
    harness.reset();
    game_test::ResetGameSingletons();
    harness = std::make_unique<harness::GameHarness>();
    engine::Assets::SetBuiltinRoot(std::filesystem::path(MUSTER_BUILD_DIR) / "builtin");
    scene = &engine::SceneManager::CreateScene("StartScene");
    // Capturing begins before Launch, because a complaint about missing unit ids would be logged
    // while the ad layer starts.
    engine::LogCapture log;
    Launch(RunMode::Release);
    ASSERT_NE(dynamic_cast<AdsTpPlatform*>(AdsController::adsInstance.get()), nullptr);
    EXPECT_EQ(Adapter().rewardId.size(), 32u) << "the build's unit ids";
    EXPECT_FALSE(log.Contains("请在菜单栏【SDK】中检查各广告的ID"));
}

TEST_F(AdsOverHouseNetwork, WithNoFillARequestIsReportedPaysNothingAndIsThrottledForTwoSeconds) {
    engine::StoredSettings::SetFloat("HOUSEADS_FILL", 0.0f);
    engine::StoredSettings::SetFloat("HOUSEADS_LATENCY", 0.0f);
    engine::LogCapture noFill{std::vector<std::string>{"加载失败"}};
    Launch(RunMode::Release);
    harness->Frames(2);
    analytics->events.clear();  // the launch's own reports
    int paid = 0;
    AdsController::PlayRewardAd([&] { ++paid; }, "离线收益");
    EXPECT_EQ(analytics->Names(), (Names{"video_click", "video_noAds"}));
    harness->Seconds(1.9);
    AdsController::PlayRewardAd([&] { ++paid; }, "离线收益");
    EXPECT_EQ(analytics->events.size(), 2u) << "a second tap within two seconds is dropped";
    harness->Seconds(0.15);
    AdsController::PlayRewardAd([&] { ++paid; }, "离线收益");
    EXPECT_EQ(analytics->Names(), (Names{"video_click", "video_noAds", "video_click", "video_noAds"}));
    harness->Seconds(1.0);
    EXPECT_EQ(paid, 0);
    EXPECT_EQ(SDKLocalData::RewardAdShowedCount(), 0);
    EXPECT_EQ(Page(), nullptr);
    // The network answers on its own thread: how many empty loads are told by now varies.
    for (const engine::LogRecord& r : noFill.Records()) {
        EXPECT_EQ(r.level, engine::LogLevel::Warning) << r.text;
        EXPECT_NE(r.text.find("\"no fill\""), std::string::npos) << r.text;
    }
}

TEST_F(AdsOverHouseNetwork, TheVideoCoversTheGamePaysOnlyWhenWatchedAndTheClockStandsStill) {
    auto config = QuickHouseAds();
    config.videoSeconds = 1.0f;
    LaunchWith(config);
    struct Case {
        const char* name;
        bool watch;
    };
    // The order of the cases matters. The shown counter carries over between them, so it must be 0
    // after the skipped video and 1 after the watched one.
    for (const Case& c : {Case{"skipped", false}, Case{"watched", true}}) {
        SCOPED_TRACE(c.name);
        // In the second round this also waits for the network to load a new ad after the first was
        // used up.
        ASSERT_TRUE(Until([&] { return Adapter().IsRewardAdReady(); }));
        const size_t first = analytics->events.size();
        int paid = 0;
        AdsController::PlayRewardAd([&] { ++paid; }, "结算翻倍");
        ASSERT_TRUE(Until([&] { return Page() != nullptr; }));
        EXPECT_FALSE(engine::Runtime::HasFocus()) << "the game loses focus as on the phone";
        EXPECT_TRUE(host::HostActivity::currentActivity().isPlayingAd());
        // Taken once the page is up and compared again after the tap. The harness advances in
        // between, so equal values mean that the game clock was held while the page's own timer
        // ran.
        const float gameTime = engine::Time::time();
        EXPECT_TRUE(Shown("HouseAdPage/skipBtn"));
        EXPECT_FALSE(Shown("HouseAdPage/closeBtn")) << "not before the video has run";
        harness->Seconds(0.5);
        // About half a second is left of the one-second video, and the text shows it as 1, so the
        // remaining time is rounded up.
        EXPECT_EQ(harness->Text("HouseAdPage/countdownText"), "Reward in 1 s");
        if (c.watch) {
            // 0.5 + 0.55 = 1.05 s, just past the end of the video, when the close button takes the
            // place of the skip button.
            harness->Seconds(0.55);
            EXPECT_TRUE(Shown("HouseAdPage/closeBtn"));
            EXPECT_FALSE(Shown("HouseAdPage/skipBtn"));
            ASSERT_TRUE(harness->Tap("HouseAdPage/closeBtn")) << harness->LastFailure();
        } else {
            ASSERT_TRUE(harness->Tap("HouseAdPage/skipBtn")) << harness->LastFailure();
        }
        EXPECT_FLOAT_EQ(engine::Time::time(), gameTime) << "the game clock stood still under the page";
        // The close is reported some frames after the tap. The size test comes first so that
        // back() is not called on an empty list, and video_fail is the last event in both cases.
        ASSERT_TRUE(
            Until([&] { return NamesFrom(first).size() >= 3 && NamesFrom(first).back() == "video_fail"; }));
        EXPECT_EQ(Page(), nullptr);
        EXPECT_TRUE(engine::Runtime::HasFocus());
        EXPECT_EQ(paid, c.watch ? 1 : 0);
        EXPECT_EQ(NamesFrom(first), c.watch
                                        ? (Names{"video_click", "video_play", "video_success", "video_fail"})
                                        : (Names{"video_click", "video_play", "video_fail"}));
        EXPECT_EQ(SDKLocalData::RewardAdShowedCount(), c.watch ? 1 : 0);
        // The host is told half a second after the close, so 0.6 s is enough for the flag to drop.
        harness->Seconds(0.6);
        EXPECT_FALSE(host::HostActivity::currentActivity().isPlayingAd());
    }
}

TEST_F(AdsOverHouseNetwork, ThePageTakesEveryInputWhileItIsUp) {
    // A button of the game's pages, on a canvas above every page.
    engine::GameObject* pages = engine::GameObject::Create("Canvas", *scene);
    pages->AddComponent<engine::ui::Canvas>()->sortingOrder = 5000;
    pages->AddComponent<engine::ui::RectTransform>();
    engine::GameObject* object = engine::GameObject::Create("gameBtn", pages);
    // Anchors from 0,0 to 1,1 without offsets stretch the button over its canvas, so a tap that
    // got past the page would press it.
    object->AddComponent<engine::ui::RectTransform>()->Set({0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {0, 0});
    object->AddComponent<engine::ui::Image>();
    int pressed = 0;
    object->AddComponent<engine::ui::Button>()->onClick.AddListener([&] { ++pressed; });
    LaunchWith(QuickHouseAds());
    ASSERT_TRUE(Until([&] { return Adapter().IsInsertAdReady(); }));
    // The clock is a little past 3 s, so the last ad counts as over 100 s old and pacing does not
    // hold the interstitial back.
    AdsController::lastAdOverTime = -100.0f;
    AdsController::PlayInsertAd("GameOverInsert");
    ASSERT_TRUE(Until([&] { return Page() != nullptr; }));
    // The result of Tap is ignored on purpose: the tap is expected to miss the button, and the
    // press count is what decides.
    harness->Tap("Canvas/gameBtn");
    EXPECT_EQ(pressed, 0) << "the tap landed on the advertisement";
    // The close button of an interstitial appears after three seconds, so it can be tapped at 3.1
    // s.
    harness->Seconds(3.1);
    ASSERT_TRUE(harness->Tap("HouseAdPage/closeBtn")) << harness->LastFailure();
    harness->Frames(2);
    ASSERT_TRUE(harness->Tap("Canvas/gameBtn")) << harness->LastFailure();
    // The same tap works once the page is gone, which shows that the earlier 0 was due to the page
    // and not to a broken button.
    EXPECT_EQ(pressed, 1);
}

TEST_F(AdsOverHouseNetwork, AnInterstitialOffersItsCloseAfterThreeSeconds) {
    auto config = QuickHouseAds();
    LaunchWith(config);
    // Index 0 is the interval in force while no rewarded video has come before, here 1 s, so the
    // 1.1 s below satisfies it.
    OnLineConfig::buyer = {1, 1, 60};
    harness->Seconds(1.1);
    ASSERT_TRUE(Until([&] { return Adapter().IsInsertAdReady(); }));
    AdsController::PlayInsertAd("GameOverInsert");
    // The three events are recorded inside the call, before the page appears. Reading from index 0
    // also shows that the launch added no policy events of its own.
    EXPECT_EQ(NamesFrom(0), (Names{"insert_all", "insert_select", "insert_show"}));
    ASSERT_TRUE(Until([&] { return Page() != nullptr; }));
    // An interstitial has no skip button at all, so the object itself must be missing, not merely
    // hidden.
    EXPECT_EQ(harness->Find("HouseAdPage/skipBtn"), nullptr);
    harness->host().SetFocus(true);  // the window is clicked: the game stays unfocused under the page
    harness->Frames(2);
    EXPECT_FALSE(engine::Runtime::HasFocus());
    // The two frames and 2.9 s stay just under three seconds; the further 0.15 s carries the page
    // past them.
    harness->Seconds(2.9);
    EXPECT_FALSE(Shown("HouseAdPage/closeBtn"));
    harness->Seconds(0.15);
    ASSERT_TRUE(harness->Tap("HouseAdPage/closeBtn")) << harness->LastFailure();
    ASSERT_TRUE(Until([&] { return SDKLocalData::IntsertAdShowedCount() == 1; }));
    // This flag selects the shorter interval, so an interstitial that closes must leave it unset.
    EXPECT_FALSE(Util::isRewardAdOver);
}

TEST_F(AdsOverHouseNetwork, AFailedShowClearsTheFlagSoLaterRequestsAreServed) {
    auto config = QuickHouseAds();
    // Loading still succeeds and just the show fails, so the request passes the ready check and
    // goes wrong afterwards.
    config.showFail = 1.0f;
    LaunchWith(config);
    ASSERT_TRUE(Until([&] { return Adapter().IsRewardAdReady(); }));
    engine::LogCapture log;
    int paid = 0;
    AdsController::PlayRewardAd([&] { ++paid; }, "金币补给");
    // The flag is set within the request, before the network has answered. If the failure did not
    // clear it, later requests would be refused as if an ad were still on screen.
    EXPECT_TRUE(AdsController::isPlayingRewardAd);
    ASSERT_TRUE(Until([&] { return !AdsController::isPlayingRewardAd; }));
    EXPECT_TRUE(log.Contains(engine::LogLevel::Warning,
                             "视频广告播放失败，adunit:" + Adapter().rewardId + "，error: {"));
    EXPECT_FALSE(host::HostActivity::currentActivity().isPlayingAd());
    // A show that fails ends without video_fail, unlike a skipped video, which reports it when it
    // closes.
    EXPECT_EQ(NamesFrom(0), (Names{"video_click", "video_play"}));
    EXPECT_EQ(paid, 0);

    // Served again once the throttle has passed and the network has reloaded.
    harness->Seconds(2.0);
    ASSERT_TRUE(Until([&] { return Adapter().IsRewardAdReady(); }));
    AdsController::PlayRewardAd([&] { ++paid; }, "金币补给");
    EXPECT_EQ(NamesFrom(0), (Names{"video_click", "video_play", "video_click", "video_play"}));
}

TEST_F(AdsOverHouseNetwork, ShuttingDownWithAnAdvertisementOnScreenTouchesNothingFreed) {
    LaunchWith(QuickHouseAds());
    ASSERT_TRUE(Until([&] { return Adapter().IsRewardAdReady(); }));
    // The failure sits inside the reward callback, so a payout at whatever point of the shutdown
    // fails the test.
    AdsController::PlayRewardAd([] { ADD_FAILURE() << "nothing is paid at shutdown"; }, "结算翻倍");
    ASSERT_TRUE(Until([&] { return Page() != nullptr; }));

    // The app's teardown order: the scenes go first (the page with them, which ends its session), the
    // network answers from its thread, then the services go.
    engine::Runtime::Shutdown();
    // Real time is needed here, as no frames run any more: the network's thread must have a chance
    // to answer for the session that the page has just ended.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    AdsController::ResetForTests();
    // Work the network queued is now run after the services are gone. Several rounds are drained
    // so that a task posted by another task is run as well.
    for (int i = 0; i < 5; ++i) engine::MainThreadDispatcher::Get().Drain();
    EXPECT_EQ(SDKLocalData::RewardAdShowedCount(), 0);
}

// A long run of sessions in a random order of everything that can happen: fills and failures of the
// network, skips and full views, taps during the half-second tail and interstitials on both sides of
// the pacing edge. After each one: nothing stuck, nothing paid twice or for nothing, the counter equal
// to what was paid, and each request's events in order.
class AdSessionsThreads : public AdsOverHouseNetwork {};

TEST_F(AdSessionsThreads, AThousandSessionsLeaveNoStuckStateAndPayExactlyWhatWasWatched) {
    auto config = QuickHouseAds();
    config.fill = 0.7f;
    config.loadFail = 0.15f;
    config.showFail = 0.15f;
    config.videoSeconds = 0.1f;
    config.interstitialCloseAfter = 0.05f;
    config.seed = 2024;
    // Every failed load and show is told in a warning; the case makes hundreds on purpose.
    engine::LogCapture failures{std::vector<std::string>{"广告加载失败", "广告播放失败", "failed to show"}};
    LaunchWith(config);
    OnLineConfig::buyer = {2, 1, 60};
    std::mt19937 random(99);
    auto chance = [&](double p) { return std::uniform_real_distribution<double>(0, 1)(random) < p; };
    const float dt = harness->host().FrameDt();

    int paidTotal = 0;
    int served = 0;
    int insertsClosed = 0;
    int noFillInARow = 0;
    const int kSessions = 1000;
    for (int session = 0; session < kSessions; ++session) {
        SCOPED_TRACE("session " + std::to_string(session));
        if (chance(0.75)) {
            // A rewarded request.
            const size_t first = analytics->events.size();
            int paid = 0;
            AdsController::PlayRewardAd([&] { ++paid; }, "stress");
            const Names asked = NamesFrom(first);
            if (asked == Names{"video_click", "video_noAds"}) {
                ASSERT_LT(++noFillInARow, 60) << "the network never filled again";
                if (chance(0.5)) {  // a second tap inside the throttle is dropped silently
                    harness->Seconds(1.0);
                    AdsController::PlayRewardAd([&] { ++paid; }, "stress");
                    ASSERT_EQ(NamesFrom(first).size(), 2u);
                }
                harness->Seconds(2.05);
                ASSERT_EQ(paid, 0);
                // Give the network's backoff real time to fill again.
                Until([&] { return Adapter().IsRewardAdReady(); }, 0.2);
                continue;
            }
            noFillInARow = 0;
            ASSERT_EQ(asked, (Names{"video_click", "video_play"}));
            ASSERT_TRUE(Until([&] { return Page() != nullptr || !AdsController::isPlayingRewardAd; }));
            if (Page() == nullptr) {
                // The show failed: nothing paid, the flag cleared, the next request waits out the throttle.
                ASSERT_EQ(NamesFrom(first), asked);
                harness->Seconds(2.05);
                ASSERT_EQ(paid, 0);
                continue;
            }
            ++served;
            const bool watch = chance(0.6);
            if (watch) {
                ASSERT_TRUE(Until([&] { return Shown("HouseAdPage/closeBtn"); }));
                ASSERT_TRUE(harness->Tap("HouseAdPage/closeBtn")) << harness->LastFailure();
            } else {
                harness->Frames(std::uniform_int_distribution<int>(0, 4)(random));
                ASSERT_TRUE(harness->Tap("HouseAdPage/skipBtn")) << harness->LastFailure();
            }
            ASSERT_TRUE(
                Until([&] { return !NamesFrom(first).empty() && NamesFrom(first).back() == "video_fail"; }));
            ASSERT_EQ(NamesFrom(first),
                      watch ? (Names{"video_click", "video_play", "video_success", "video_fail"})
                            : (Names{"video_click", "video_play", "video_fail"}));
            ASSERT_EQ(paid, watch ? 1 : 0);
            paidTotal += paid;
            ASSERT_EQ(SDKLocalData::RewardAdShowedCount(), paidTotal);
            if (chance(0.5)) {  // a tap during the tail is dropped
                const size_t before = PolicyEventCount();
                AdsController::PlayRewardAd([&] { ++paid; }, "stress");
                ASSERT_EQ(PolicyEventCount(), before);
            }
            harness->Seconds(0.55);
            ASSERT_EQ(paid, watch ? 1 : 0) << "no phantom reward later";
        } else {
            // An interstitial, asked for just before or just after the pacing edge.
            const float interval = AdsController::GetInsertAdInterval();
            // Just before the edge only while the last close is recent enough.
            const bool early =
                chance(0.4) && engine::Time::time() - AdsController::lastAdOverTime < interval - 1.5f * dt;
            const float target = early ? interval - 1.5f * dt : interval + 0.5f * dt;
            while (engine::Time::time() - AdsController::lastAdOverTime < target) harness->Frames(1);
            const size_t first = analytics->events.size();
            AdsController::PlayInsertAd("GameOverInsert");
            const Names asked = NamesFrom(first);
            if (early) {
                ASSERT_EQ(asked, Names{"insert_all"});
                continue;
            }
            if (asked == Names{"insert_all", "insert_select", "insert_nonet"}) continue;
            ASSERT_EQ(asked, (Names{"insert_all", "insert_select", "insert_show"}));
            ASSERT_TRUE(Until([&] { return Page() != nullptr || !AdsController::isPlayingInsertAd; }));
            if (Page() == nullptr) continue;  // failed to show
            ASSERT_TRUE(Until([&] { return Shown("HouseAdPage/closeBtn"); }));
            ASSERT_TRUE(harness->Tap("HouseAdPage/closeBtn")) << harness->LastFailure();
            ASSERT_TRUE(Until([&] { return SDKLocalData::IntsertAdShowedCount() == insertsClosed + 1; }));
            ++insertsClosed;
            harness->Seconds(0.55);
        }
        // Nothing stuck between sessions.
        ASSERT_FALSE(AdsController::isPlayingRewardAd);
        ASSERT_FALSE(AdsController::isPlayingInsertAd);
        ASSERT_FALSE(host::HostActivity::currentActivity().isPlayingAd());
        ASSERT_EQ(Page(), nullptr);
        ASSERT_TRUE(engine::Runtime::HasFocus());
    }
    EXPECT_EQ(SDKLocalData::RewardAdShowedCount(), paidTotal);
    EXPECT_GT(served, 200);
    EXPECT_GT(paidTotal, 100);
    EXPECT_GT(insertsClosed, 20);
    EXPECT_TRUE(failures.Contains(engine::LogLevel::Warning, "视频广告播放失败"));
    EXPECT_EQ(failures.Count(engine::LogLevel::Error), 0) << "a failed advertisement is not an error";
}
