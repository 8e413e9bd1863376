// The ad adapter over the real house ad network: the callback table, the loaded broadcasts, the
// banner wish, the revenue of impressions and the number parsing behind it.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "../support/AdTestSupport.h"
#include "../support/GameReset.h"
#include "../support/RecordingAnalytics.h"
#include "engine/core/Log.h"
#include "engine/core/SceneManager.h"
#include "game/framework/EventCenter.h"
#include "game/services/AdsTpPlatform.h"
#include "game/services/SDKInitSuccessType.h"
#include "game/services/SDKInitType.h"
#include "game/services/VelkController.h"
#include "harness/GameHarness.h"

namespace {

// Lives outside the fixture because the listener is a plain function, which cannot capture a
// fixture member. SetUp empties it so that announcements do not carry over.
std::vector<SDKInitSuccessType> announced;
void Announce(SDKInitSuccessType type) {
    announced.push_back(type);
}

// Drives the adapter directly, without the policy on top. KeptSessions stands where the page would
// be and keeps each session it is given, so the test itself plays the viewer by calling Displayed,
// Completed and Close.
class AdsTpPlatformTest : public ::testing::Test {
  protected:
    void SetUp() override {
        game_test::ResetGameSingletons();
        harness = std::make_unique<harness::GameHarness>();
        analytics = std::make_shared<RecordingAnalytics>();
        VelkController::platform = analytics;
        announced.clear();
        // Added after the reset and before a test calls Start, so the first announcement is not
        // missed.
        EventCenter::AddListener(SDKInitType::InitSuccess, &Announce);
    }
    void TearDown() override {
        // The adapter goes first, while the harness its callbacks run under still exists.
        adapter.reset();
        harness.reset();
        game_test::ResetGameSingletons();
    }
    // May be called more than once in a test: each call replaces the presenter and the adapter, so
    // the session list starts empty again. Ids are given before the three Init calls, which load
    // the units by those ids.
    void Start(sdk::ads::HouseAdConfig config = QuickHouseAds()) {
        presenter = std::make_shared<KeptSessions>();
        adapter =
            std::make_shared<AdsTpPlatform>(std::make_shared<sdk::ads::HouseAdNetwork>(config, presenter));
        adapter->InitAdId("R", "I", "B", "S");
        adapter->InitRewardAd();
        adapter->InitInsertAd();
        adapter->InitBanner();
    }
    bool Until(const std::function<bool()>& done) { return FramesUntil(*harness, done); }

    std::unique_ptr<harness::GameHarness> harness;
    std::shared_ptr<RecordingAnalytics> analytics;
    std::shared_ptr<KeptSessions> presenter;
    std::shared_ptr<AdsTpPlatform> adapter;
};

}  // namespace

TEST_F(AdsTpPlatformTest, EachLoadedUnitIsAnnouncedOnTheMainThreadAndLogged) {
    // Capturing starts before Start, because the first of the checked messages is logged during
    // initialisation.
    engine::LogCapture log;
    Start();
    EXPECT_TRUE(log.Contains("初始化插屏"));
    ASSERT_TRUE(Until([&] { return announced.size() == 3; }));
    // The three units load independently and can finish in a different order each time. Sorting
    // puts them in the order of the enum, which is the order of the expected list.
    std::sort(announced.begin(), announced.end());
    EXPECT_EQ(announced, (std::vector<SDKInitSuccessType>{SDKInitSuccessType::RewardInitSuccess,
                                                          SDKInitSuccessType::InsertInitSuccess,
                                                          SDKInitSuccessType::BannerInitSuccess}));
    EXPECT_TRUE(log.Contains("<color=#DE900Aff>视频广告加载成功:R</color>"));
    EXPECT_TRUE(log.Contains("<color=#DE900Aff>插屏广告加载成功:I</color>"));
    EXPECT_TRUE(log.Contains("<color=#DE900Aff>Banner加载成功:B</color>"));
    EXPECT_TRUE(adapter->IsRewardAdReady() && adapter->IsInsertAdReady() && adapter->IsBannerReady());
}

TEST_F(AdsTpPlatformTest, ARewardedCloseTellsWhetherTheVideoPaid) {
    struct Case {
        const char* name;
        bool watched;
    };
    for (const Case& c : {Case{"skipped", false}, Case{"watched", true}}) {
        SCOPED_TRACE(c.name);
        Start();
        ASSERT_TRUE(Until([&] { return adapter->IsRewardAdReady(); }));
        engine::LogCapture log;
        // A list and not a single flag, so a callback that ran twice would be noticed.
        std::vector<bool> closes;
        adapter->PlayRewardAd([&](bool paid) { closes.push_back(paid); }, "结算翻倍");
        EXPECT_EQ(adapter->videoSceneId, "结算翻倍");
        ASSERT_TRUE(Until([&] { return !presenter->sessions.empty(); }));
        auto session = presenter->sessions.back();
        session->Displayed();
        // Completed before Close is the whole difference between the cases: a session closed
        // without it hands false to the callback.
        if (c.watched) session->Completed();
        session->Close();
        ASSERT_TRUE(Until([&] { return !closes.empty(); }));
        EXPECT_EQ(closes, std::vector<bool>{c.watched});
        EXPECT_EQ(log.Contains("视频广告手动关闭"), !c.watched);
        EXPECT_EQ(log.Contains("视频广告播放完成获取奖励"), c.watched);
        EXPECT_TRUE(log.Contains("视频广告开始展示"));
        // The pending callback and scene name are dropped after the close, so neither can leak
        // into the next show.
        EXPECT_FALSE(adapter->videoCall);
        EXPECT_EQ(adapter->videoSceneId, "");
    }
}

TEST_F(AdsTpPlatformTest, AnInterstitialCloseWithNothingPendingOnlyLogs) {
    Start();
    ASSERT_TRUE(Until([&] { return adapter->IsInsertAdReady(); }));
    engine::LogCapture log;
    // Close events arrive here for a show the adapter did not start, so its callback is empty.
    // Calling an empty std::function would throw, hence the expectation that such a close is
    // merely logged.
    adapter->network().Show("I", "");  // shown behind the adapter's back: no close callback is pending
    ASSERT_TRUE(Until([&] { return !presenter->sessions.empty(); }));
    presenter->sessions.back()->Close();
    ASSERT_TRUE(Until([&] { return log.Contains("插屏广告关闭"); }));
    EXPECT_FALSE(adapter->insertCall);

    int closed = 0;
    ASSERT_TRUE(Until([&] { return adapter->IsInsertAdReady(); })) << "reloaded after the show";
    adapter->PlayInsertAd([&] { ++closed; }, "GameOverInsert");
    // This presenter has kept the first session too, so the second show is recognised by a count
    // of 2 and is found at the back.
    ASSERT_TRUE(Until([&] { return presenter->sessions.size() == 2; }));
    presenter->sessions.back()->Close();
    ASSERT_TRUE(Until([&] { return closed == 1; }));
    EXPECT_EQ(adapter->insertSceneId, "");
}

TEST_F(AdsTpPlatformTest, TheBannerFollowsTheWishEveryTimeItLoads) {
    Start();
    ASSERT_TRUE(Until([&] { return adapter->IsBannerReady(); }));
    EXPECT_TRUE(presenter->banner.empty()) << "loaded while not wanted: kept hidden";

    // Wanted before it loads: shown as soon as it does.
    auto config = QuickHouseAds();
    // The 0.2 s delay leaves time to set the wish before the banner has loaded, which the
    // readiness check below confirms.
    config.latency = 0.2f;
    Start(config);
    adapter->isAutoShowBanner = true;
    EXPECT_FALSE(adapter->IsBannerReady());
    ASSERT_TRUE(Until([&] { return !presenter->banner.empty(); }));
    // One entry means that the banner was shown once, by the load itself, with no call to
    // ShowBanner.
    EXPECT_EQ(presenter->banner, std::vector<bool>{true});
    adapter->HideBanner();
    // Hiding reaches the presenter inside the call, so no frames are run first. It also withdraws
    // the wish, so that a later load leaves the banner hidden.
    EXPECT_EQ(presenter->banner, (std::vector<bool>{true, false}));
    EXPECT_FALSE(adapter->isAutoShowBanner);
}

TEST_F(AdsTpPlatformTest, FailuresAreWarnedWithTheUnitAndTheErrorAsJson) {
    auto config = QuickHouseAds();
    config.fill = 0.0f;
    engine::LogCapture log;
    Start(config);
    ASSERT_TRUE(Until([&] {
        // The three failures come in no fixed order, so one wait covers them all.
        return log.Contains(engine::LogLevel::Warning, "视频广告加载失败，adunit:R，error: {") &&
               log.Contains(engine::LogLevel::Warning, "插屏广告加载失败，adunit:I，error: {") &&
               log.Contains(engine::LogLevel::Warning, "Banner加载失败，adunit:B，error: {");
    }));
    EXPECT_TRUE(log.Contains("\"errorMsg\":\"no fill\""));
}

TEST_F(AdsTpPlatformTest, EveryImpressionReportsItsRevenueAndKind) {
    struct Case {
        const char* name;
        // eCPM is a price for a thousand impressions, so the revenue of one is a thousandth:
        // "12.5" gives 0.0125. An id that matches no unit is labelled "Null", a missing id gives
        // an empty label, and a null impression sends no event.
        nlohmann::json impression;
        bool sent;
        float revenue;
        std::string adzcode;
    };
    const std::vector<Case> cases = {
        {"interstitial, decimal eCPM",
         {{"tpAdUnitId", "I"}, {"ecpm", "12.5"}},
         true,
         0.0125f,
         "Interstitial"},
        {"rewarded, eCPM with trailing letters",
         {{"tpAdUnitId", "R"}, {"ecpm", "12abc"}},
         true,
         0.012f,
         "RewardVideo"},
        {"banner, numeric eCPM", {{"tpAdUnitId", "B"}, {"ecpm", 3}}, true, 0.003f, "Banner"},
        {"splash", {{"tpAdUnitId", "S"}, {"ecpm", "abc"}}, true, 0.0f, "Splash"},
        {"unknown unit", {{"tpAdUnitId", "other"}, {"ecpm", "1"}}, true, 0.001f, "Null"},
        {"no unit, no eCPM", nlohmann::json::object(), true, 0.0f, ""},
        {"nothing at all", nullptr, false, 0.0f, ""},
    };
    Start();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        analytics->events.clear();
        // Called directly with made-up impressions, which allows odd shapes to be tried; the clear
        // above keeps each case to its own event.
        adapter->OnGlobalAdImpression(c.impression);
        auto sent = analytics->Named("ads_revenue");
        ASSERT_EQ(sent.size(), c.sent ? 1u : 0u);
        if (!c.sent) continue;
        // The revenue passes through float before it is read as a double, so it is compared with a
        // small tolerance.
        EXPECT_NEAR(sent[0].params["revenue"].get<double>(), c.revenue, 1e-7);
        EXPECT_EQ(sent[0].params["adzcode"], c.adzcode);
        // Analytics keeps the order of insertion, so revenue must be the first key and not just be
        // present.
        EXPECT_EQ(sent[0].params.begin().key(), "revenue");
    }
}

TEST_F(AdsTpPlatformTest, ImpressionsFromTheNetworkReachAnalyticsOnTheMainThread) {
    Start();
    ASSERT_TRUE(Until([&] { return adapter->IsInsertAdReady(); }));
    adapter->PlayInsertAd([] {}, "");
    ASSERT_TRUE(Until([&] { return !presenter->sessions.empty(); }));
    // Displaying is enough to produce the impression; the session is not closed in this test.
    presenter->sessions.back()->Displayed();
    ASSERT_TRUE(Until([&] { return !analytics->Named("ads_revenue").empty(); }));
    auto sent = analytics->Named("ads_revenue")[0].params;
    EXPECT_EQ(sent["adzcode"], "Interstitial");
    EXPECT_GT(sent["revenue"].get<double>(), 0.0);
}

// Text is first read as a whole number or decimal, with spaces around it ignored. If that fails or
// is out of range, the leading digits are tried, and otherwise the result is 0. So "12abc" gives
// 12, "-12abc" gives 0 as it begins with a sign, and the long row of nines is too large for a
// float both ways.
TEST(AdsTpPlatformNumbers, ObjectToFloatReadsWhatANetworkMaySend) {
    struct Case {
        nlohmann::json in;
        float out;
    };
    const std::vector<Case> cases = {
        {"12.5", 12.5f},
        {"12abc", 12.0f},
        {"abc", 0.0f},
        {nullptr, 0.0f},
        {12.25, 12.25f},
        {7, 7.0f},
        {"-3.5", -3.5f},
        {"", 0.0f},
        {" 4 ", 4.0f},
        {"1e3", 1000.0f},
        {"inf", 0.0f},
        {"nan", 0.0f},
        {"1e99", 1.0f},    // out of range whole, its digit prefix "1"
        {"-12abc", 0.0f},  // a sign is not a digit
        {"99999999999999999999999999999999999999999", 0.0f},
        {true, 0.0f},
    };
    // The input is printed with a failure, since the cases have no names.
    for (const Case& c : cases) EXPECT_FLOAT_EQ(AdsTpPlatform::ObjectToFloat(c.in), c.out) << c.in.dump();
}
