// The house ad network against the rules a mediation SDK keeps: its own thread for every callback,
// latency, fill, failures with capped backoff, a fresh load after each show, the reward before the
// close, repeatable draws with a seed, and nothing after Stop. The suite name ends in Threads so the
// ThreadSanitizer preset runs it.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "engine/core/Dispatcher.h"
#include "engine/core/Log.h"
#include "engine/storage/StoredSettings.h"
#include "sdk/ads/HouseAdNetwork.h"

using namespace sdk::ads;
using Clock = std::chrono::steady_clock;

namespace {

// Every callback as "kind:unit", with the thread and the time it came on.
class Recorder {
  public:
    // One callback as it arrived. The thread id and the time are taken inside Add, so they
    // describe the delivery itself and not the moment a test reads the entry.
    struct Call {
        std::string what;
        std::string unit;
        AdDictionary data;
        std::thread::id thread;
        Clock::time_point at;
    };

    // Each lambda holds a plain pointer to this recorder, so the recorder must outlive any network
    // that was given the callbacks. The prefix is copied in and tells the kinds apart: For("r.")
    // records a load as "r.loaded".
    AdCallbacks For(const std::string& prefix) {
        AdCallbacks c;
        c.loaded = [this, prefix](const std::string& u, const AdDictionary& d) {
            Add(prefix + "loaded", u, d);
        };
        c.loadFailed = [this, prefix](const std::string& u, const AdDictionary& e) {
            Add(prefix + "loadFailed", u, e);
        };
        c.impression = [this, prefix](const std::string& u, const AdDictionary& d) {
            Add(prefix + "impression", u, d);
        };
        // A failed show brings two dictionaries. Only the second, the error, is kept, so a test
        // reads errorMsg from data just as it does after a failed load.
        c.showFailed = [this, prefix](const std::string& u, const AdDictionary&, const AdDictionary& e) {
            Add(prefix + "showFailed", u, e);
        };
        c.clicked = [this, prefix](const std::string& u, const AdDictionary& d) {
            Add(prefix + "clicked", u, d);
        };
        c.reward = [this, prefix](const std::string& u, const AdDictionary& d) {
            Add(prefix + "reward", u, d);
        };
        c.closed = [this, prefix](const std::string& u, const AdDictionary& d) {
            Add(prefix + "closed", u, d);
        };
        return c;
    }
    // Runs on whichever thread delivers the callback, so the vector is only touched under the
    // lock. Entries stand in the order the lock was taken, and the tests' order checks rest on
    // that.
    void Add(std::string what, const std::string& unit, const AdDictionary& data) {
        std::lock_guard lock(mutex);
        calls.push_back({std::move(what), unit, data, std::this_thread::get_id(), Clock::now()});
        changed.notify_all();
    }
    // Hands out a copy made under the lock, so a test can index and loop over it while the
    // network's thread goes on appending. Two calls may differ in length; keep one copy where
    // entries must agree with each other.
    std::vector<Call> Calls() const {
        std::lock_guard lock(mutex);
        return calls;
    }
    std::vector<std::string> Names() const {
        std::vector<std::string> names;
        // The lock is taken inside Calls and must not be taken here as well: std::mutex is not
        // recursive.
        for (const Call& c : Calls()) names.push_back(c.what);
        return names;
    }
    void Clear() {
        std::lock_guard lock(mutex);
        calls.clear();
    }
    int Count(const std::string& what) const {
        int n = 0;
        for (const Call& c : Calls()) n += c.what == what ? 1 : 0;
        return n;
    }

  private:
    // Mutable so that the const readers can lock it.
    mutable std::mutex mutex;
    std::condition_variable changed;
    std::vector<Call> calls;
};

// Keeps the sessions the network asks to show; the test plays the player.
class TestPresenter : public HouseAdPresenter {
  public:
    // Neither vector has a lock, unlike the recorder's. The tests pump the main thread's
    // dispatcher first and look at them afterwards from that same thread.
    std::vector<std::shared_ptr<HouseAdSession>> sessions;
    std::vector<bool> banner;
    // The test becomes an owner of the session, which is how one can stay alive after its network
    // is destroyed.
    void Present(std::shared_ptr<HouseAdSession> session) override { sessions.push_back(std::move(session)); }
    // Only the flag is kept, so a run of shows and hides compares as a plain list such as {true,
    // false, true}.
    void SetBannerVisible(const std::string&, bool visible, const BannerOptions&) override {
        banner.push_back(visible);
    }
};

// Runs the main thread's dispatcher until `done` holds; false after `seconds` of real time.
bool PumpUntil(const std::function<bool()>& done, double seconds = 5.0) {
    const auto end = Clock::now() + std::chrono::duration<double>(seconds);
    while (Clock::now() < end) {
        engine::MainThreadDispatcher::Get().Drain();
        // Asked right after the drain, so the condition sees the effects of work that has just run
        // on this thread.
        if (done()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    // One last drain and check: work queued during the final sleep still counts, and `done` is
    // asked at least once even when `seconds` is zero.
    engine::MainThreadDispatcher::Get().Drain();
    return done();
}

// Waits of hundredths of a second keep the tests short although they run in real time. Doubling
// from 0.02 meets the 0.08 cap at the third wait: 0.02, 0.04, 0.08. Fill and both failure rates
// keep their defaults unless a test sets them.
HouseAdConfig Fast() {
    HouseAdConfig config;
    config.latency = 0.01f;
    config.retryBase = 0.02f;
    config.retryCap = 0.08f;
    config.videoSeconds = 0.05f;
    config.seed = 7;
    return config;
}

// Nothing is created until a test calls Start, so each test can change its configuration first.
class HouseAdNetworkThreads : public ::testing::Test {
  protected:
    // The dispatcher is shared by the whole process; work left in it by an earlier test would
    // otherwise run during this test's first pump.
    void SetUp() override { engine::MainThreadDispatcher::Get().Clear(); }
    void TearDown() override {
        // The network goes before the queue is emptied, so it is no longer there to post more work
        // after the Clear.
        network.reset();
        engine::MainThreadDispatcher::Get().Clear();
        engine::StoredSettings::ResetForTests();
    }
    // May be called again within one test. The presenter is then a new, empty one, and the
    // assignment destroys the old network only after the new one is built, so a loop should stop
    // or reset the old one first. The callbacks are in place before any Load, so no event is
    // missed.
    void Start(HouseAdConfig config) {
        presenter = std::make_shared<TestPresenter>();
        network = std::make_unique<HouseAdNetwork>(config, presenter);
        network->SetCallbacks(AdKind::Rewarded, recorder.For("r."));
        network->SetCallbacks(AdKind::Interstitial, recorder.For("i."));
        network->SetCallbacks(AdKind::Banner, recorder.For("b."));
        network->AddGlobalImpressionListener(
            [this](const AdDictionary& d) { recorder.Add("global", d.value("tpAdUnitId", ""), d); });
    }

    // Declared before the network and so destroyed after it: the callbacks point at this object.
    Recorder recorder;
    std::shared_ptr<TestPresenter> presenter;
    std::unique_ptr<HouseAdNetwork> network;
};

}  // namespace

TEST_F(HouseAdNetworkThreads, ALoadTakesItsLatencyAndIsReportedFromTheNetworksThread) {
    HouseAdConfig config = Fast();
    config.latency = 0.15f;
    Start(config);
    const auto asked = Clock::now();
    network->Load(AdKind::Rewarded, "R");
    // Not checked as "not ready yet" at once: on a loaded machine this thread may sleep past the
    // latency. The callback's time below shows the wait.
    ASSERT_TRUE(PumpUntil([&] { return network->IsReady("R"); }));

    auto calls = recorder.Calls();
    ASSERT_EQ(recorder.Names(), (std::vector<std::string>{"r.loaded"}));
    EXPECT_NE(calls[0].thread, std::this_thread::get_id());
    // The start time is taken before Load, and 140 ms against the configured 150 leaves 10 ms of
    // tolerance.
    EXPECT_GE(calls[0].at - asked, std::chrono::milliseconds(140));
    EXPECT_EQ(calls[0].data["adunit_id"], "R");
    EXPECT_TRUE(calls[0].data["ecpm"].is_string());
    // A unit already known is not loaded twice.
    network->Load(AdKind::Rewarded, "R");
    // Longer than the 150 ms latency, so a second load, had one begun, would have been reported by
    // now.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_EQ(recorder.Count("r.loaded"), 1);
}

// Both causes of failure must follow the same schedule: a fill of 0 leaves every load empty, while
// a loadFail of 1 breaks every load even though fill is 1. Only the error text differs.
TEST_F(HouseAdNetworkThreads, FailedLoadsRetryWithCappedExponentialBackoff) {
    struct Case {
        const char* name;
        float fill;
        float loadFail;
        const char* error;
    };
    for (const Case& c :
         {Case{"no fill", 0.0f, 0.0f, "no fill"}, Case{"network error", 1.0f, 1.0f, "network error"}}) {
        SCOPED_TRACE(c.name);
        // The recorder is shared by both cases. The Stop at the end of the first case keeps its
        // network from adding entries after this point.
        recorder.Clear();
        HouseAdConfig config = Fast();
        config.fill = c.fill;
        config.loadFail = c.loadFail;
        config.retryBase = 0.05f;
        config.retryCap = 0.2f;
        Start(config);
        network->Load(AdKind::Interstitial, "I");
        // Five failures are needed to measure the four gaps between them.
        ASSERT_TRUE(PumpUntil([&] { return recorder.Count("i.loadFailed") >= 5; }));
        network->Stop();
        auto calls = recorder.Calls();
        EXPECT_EQ(calls[0].data["errorMsg"], c.error);
        // Waits of 0.05, 0.1, 0.2, 0.2 s (each plus the load's latency) between the failures.
        const std::vector<double> waits = {0.05, 0.1, 0.2, 0.2};
        for (size_t i = 0; i < waits.size(); ++i) {
            // The failure itself announces the wait that follows it. Doubling from 0.05 gives
            // 0.05, 0.1 and 0.2; the fourth would be 0.4, and the cap holds it at 0.2.
            EXPECT_FLOAT_EQ(calls[i].data["retryIn"].get<float>(), static_cast<float>(waits[i])) << i;
            const double gap = std::chrono::duration<double>(calls[i + 1].at - calls[i].at).count();
            // The lower bound is the wait plus 10 ms of latency less 2 ms of tolerance, 0.058 s
            // for the first gap. The upper bound leaves 0.3 s for a busy machine, 0.35 s for that
            // same gap.
            EXPECT_GE(gap, waits[i] + 0.01 - 0.002) << "retry " << i;
            EXPECT_LT(gap, waits[i] + 0.3) << "retry " << i;
        }
        EXPECT_FALSE(network->IsReady("I"));
    }
}

TEST_F(HouseAdNetworkThreads, AShownVideoPaysBeforeItClosesAndTheUnitLoadsAFreshOne) {
    Start(Fast());
    network->Load(AdKind::Rewarded, "R");
    ASSERT_TRUE(PumpUntil([&] { return network->IsReady("R"); }));
    network->Show("R", "");
    // Checked before any pumping, so Show itself has to spend the advertisement, not the presenter
    // that gets it later.
    EXPECT_FALSE(network->IsReady("R")) << "the advertisement on screen is spent";
    ASSERT_TRUE(PumpUntil([&] { return !presenter->sessions.empty(); }));
    auto session = presenter->sessions.back();
    EXPECT_EQ(session->kind(), AdKind::Rewarded);
    EXPECT_FLOAT_EQ(session->videoSeconds(), 0.05f);

    // The repeated calls are the point here: the list expected below still holds one impression,
    // one reward and one close.
    session->Displayed();
    session->Displayed();  // one impression per advertisement
    session->Clicked();
    session->Completed();
    session->Completed();
    session->Close();
    session->Close();
    EXPECT_FALSE(session->IsOpen());
    session->Completed();  // after the close: nothing
    // The second load is the last event expected, so once it is in, the whole sequence can be
    // compared.
    ASSERT_TRUE(PumpUntil([&] { return recorder.Count("r.loaded") == 2; }));
    EXPECT_EQ(recorder.Names(), (std::vector<std::string>{"r.loaded", "r.impression", "global", "r.clicked",
                                                          "r.reward", "r.closed", "r.loaded"}));
    for (const auto& call : recorder.Calls()) EXPECT_NE(call.thread, std::this_thread::get_id()) << call.what;
    // Entry 2 is the global impression, after r.loaded at 0 and r.impression at 1.
    auto global = recorder.Calls()[2].data;
    EXPECT_EQ(global["tpAdUnitId"], "R");
    EXPECT_TRUE(global.contains("ecpm"));
}

// A reward needs both the rewarded kind and a completed video. The interstitial completes but is
// the wrong kind; the rewarded video is the right kind but closes without completing.
TEST_F(HouseAdNetworkThreads, AClosedInterstitialNeverRewardsAndASkippedVideoNeither) {
    Start(Fast());
    network->Load(AdKind::Interstitial, "I");
    network->Load(AdKind::Rewarded, "R");
    ASSERT_TRUE(PumpUntil([&] { return network->IsReady("I") && network->IsReady("R"); }));
    network->Show("I", "");
    network->Show("R", "");
    ASSERT_TRUE(PumpUntil([&] { return presenter->sessions.size() == 2; }));
    for (auto& s : presenter->sessions) {
        s->Displayed();
        if (s->kind() == AdKind::Interstitial) s->Completed();  // an interstitial has nothing to pay
        s->Close();
    }
    // A reward comes before its close, so once both closes are in, a count of zero is final.
    ASSERT_TRUE(
        PumpUntil([&] { return recorder.Count("r.closed") == 1 && recorder.Count("i.closed") == 1; }));
    EXPECT_EQ(recorder.Count("r.reward"), 0);
    EXPECT_EQ(recorder.Count("i.reward"), 0);
}

// Covers two failures with different messages. The first show has no advertisement at all; the
// second has one loaded, but a showFail of 1 makes every draw fail.
TEST_F(HouseAdNetworkThreads, ShowsFailWhenNothingIsLoadedOrTheDrawSaysSoAndTheUnitReloads) {
    HouseAdConfig config = Fast();
    config.showFail = 1.0f;
    Start(config);
    network->Show("R", "");  // never loaded
    ASSERT_TRUE(PumpUntil([&] { return recorder.Count("r.showFailed") == 1; }));
    EXPECT_EQ(recorder.Calls()[0].data["errorMsg"], "no advertisement loaded");

    network->Load(AdKind::Rewarded, "R");
    ASSERT_TRUE(PumpUntil([&] { return network->IsReady("R"); }));
    network->Show("R", "");
    // The second load is counted too, because a failed show uses up the advertisement and the unit
    // has to fetch another without a new Load call.
    ASSERT_TRUE(
        PumpUntil([&] { return recorder.Count("r.showFailed") == 2 && recorder.Count("r.loaded") == 2; }));
    EXPECT_TRUE(presenter->sessions.empty()) << "a failed show puts nothing on screen";
    // Entry 2 is the second failure: the first failure is at 0 and the successful load at 1.
    EXPECT_EQ(recorder.Calls()[2].data["errorMsg"], "the advertisement failed to play");
}

TEST_F(HouseAdNetworkThreads, ASeedRepeatsEveryDraw) {
    // Runs a whole network with the given seed and returns its first 40 callbacks as text, so two
    // runs can be compared as lists.
    auto outcomes = [&](int64_t seed) {
        recorder.Clear();
        HouseAdConfig config = Fast();
        // With half of the loads failing, the order of successes and failures depends on the
        // draws, which gives the comparison something to tell seeds apart by.
        config.fill = 0.5f;
        config.retryBase = 0.001f;
        config.retryCap = 0.001f;
        config.latency = 0.001f;
        config.seed = seed;
        Start(config);
        network->Load(AdKind::Rewarded, "R");
        std::vector<std::string> seen;
        // Every success is shown and closed at once, so the unit keeps drawing.
        while (seen.size() < 40) {
            // A timeout ends the run with a short list, which then fails the size check or the
            // comparison below.
            if (!PumpUntil([&] { return recorder.Calls().size() > seen.size(); })) break;
            auto calls = recorder.Calls();
            for (size_t i = seen.size(); i < calls.size(); ++i) {
                // The ecpm text is added to each load, so two runs must agree on that value as
                // well as on the order of events.
                seen.push_back(calls[i].what +
                               (calls[i].what == "r.loaded" ? calls[i].data["ecpm"].get<std::string>() : ""));
                if (calls[i].what == "r.loaded") {
                    network->Show("R", "");
                    PumpUntil([&] { return !presenter->sessions.empty(); });
                    presenter->sessions.back()->Close();
                    // Emptied so that the wait after the next Show sees the new session and not
                    // this one.
                    presenter->sessions.clear();
                }
            }
        }
        // Destroyed here so the old network is gone before the next run clears the recorder.
        network.reset();
        seen.resize(std::min<size_t>(seen.size(), 40));  // later calls may or may not have come in
        return seen;
    };
    std::vector<std::string> first = outcomes(42);
    // Without this check, two runs that both timed out with empty lists would count as equal.
    EXPECT_EQ(first.size(), 40u);
    EXPECT_EQ(outcomes(42), first);
    EXPECT_NE(outcomes(43), first);
}

TEST_F(HouseAdNetworkThreads, NothingArrivesAfterStopAndAnOpenSessionReportsIntoNothing) {
    HouseAdConfig config = Fast();
    // Long enough that the interstitial asked for below is still loading when Stop comes.
    config.latency = 0.05f;
    Start(config);
    network->Load(AdKind::Rewarded, "R");
    ASSERT_TRUE(PumpUntil([&] { return network->IsReady("R"); }));
    network->Show("R", "");
    ASSERT_TRUE(PumpUntil([&] { return !presenter->sessions.empty(); }));
    network->Load(AdKind::Interstitial, "I");  // still loading when the network stops
    const size_t before = recorder.Calls().size();

    network->Stop();
    // A second Stop has to be accepted as well.
    network->Stop();
    auto session = presenter->sessions.back();
    // The session still keeps its own state, so it closes, but neither a reward nor a close may
    // reach the recorder.
    session->Completed();
    session->Close();
    EXPECT_FALSE(session->IsOpen());
    network.reset();  // the session outlives its network
    session->Close();
    // More than twice the 50 ms latency, so the pending load would have come due. The drain after
    // it runs anything queued for the main thread before the count is compared.
    std::this_thread::sleep_for(std::chrono::milliseconds(120));
    engine::MainThreadDispatcher::Get().Drain();
    EXPECT_EQ(recorder.Calls().size(), before);
}

// Only a change of visibility on a loaded banner counts. Of the calls after the load, the second
// display and the second hide change nothing, which leaves show, hide, show: three presenter calls
// and two impressions.
TEST_F(HouseAdNetworkThreads, ABannerIsDisplayedOnlyOnceLoadedWithOneImpressionPerDisplay) {
    Start(Fast());
    network->DisplayBanner("B");  // unknown: nothing
    network->Load(AdKind::Banner, "B", BannerOptions{320.0f, 50.0f, "bottom"});
    network->DisplayBanner("B");  // not loaded yet: nothing
    ASSERT_TRUE(PumpUntil([&] { return network->IsReady("B"); }));
    network->DisplayBanner("B");
    network->DisplayBanner("B");
    network->HideBanner("B");
    network->HideBanner("B");
    network->DisplayBanner("B");
    ASSERT_TRUE(PumpUntil([&] { return recorder.Count("b.impression") == 2; }));
    EXPECT_EQ(presenter->banner, (std::vector<bool>{true, false, true}));
}

TEST(HouseAdConfigTest, StoredSettingsSetTheKnobsAndBadValuesKeepTheDefaults) {
    using engine::StoredSettings;
    StoredSettings::ResetForTests();
    // Has to exist before the settings are read, since it counts the warnings that reading them
    // gives.
    engine::LogCapture capture;
    StoredSettings::SetFloat("HOUSEADS_FILL", 0.25f);
    StoredSettings::SetFloat("HOUSEADS_LATENCY", 0.5f);
    StoredSettings::SetInt("HOUSEADS_LOAD_FAIL", 1);  // an int is a number too
    StoredSettings::SetFloat("HOUSEADS_SHOW_FAIL", 0.1f);
    StoredSettings::SetInt("HOUSEADS_SEED", 99);
    StoredSettings::SetFloat("HOUSEADS_VIDEO_SECONDS", 4.0f);
    HouseAdConfig good = HouseAdConfig::FromStoredSettings();
    EXPECT_FLOAT_EQ(good.fill, 0.25f);
    EXPECT_FLOAT_EQ(good.latency, 0.5f);
    EXPECT_FLOAT_EQ(good.loadFail, 1.0f);
    EXPECT_FLOAT_EQ(good.showFail, 0.1f);
    EXPECT_EQ(good.seed, 99);
    EXPECT_FLOAT_EQ(good.videoSeconds, 4.0f);
    // Zero here also means that the count of six further down comes from the bad values alone.
    EXPECT_EQ(capture.Count(engine::LogLevel::Warning), 0);

    // The bad values fail in different ways: above the range, below it, or text where a number
    // belongs. The seed "7" is refused for being a string, although it looks like a number.
    StoredSettings::SetFloat("HOUSEADS_FILL", 1.5f);
    StoredSettings::SetFloat("HOUSEADS_LATENCY", -1.0f);
    StoredSettings::SetString("HOUSEADS_LOAD_FAIL", "often");
    StoredSettings::SetFloat("HOUSEADS_SHOW_FAIL", -0.1f);
    StoredSettings::SetString("HOUSEADS_SEED", "7");
    StoredSettings::SetFloat("HOUSEADS_VIDEO_SECONDS", 0.0f);
    HouseAdConfig bad = HouseAdConfig::FromStoredSettings();
    const HouseAdConfig defaults;
    EXPECT_FLOAT_EQ(bad.fill, defaults.fill);
    EXPECT_FLOAT_EQ(bad.latency, defaults.latency);
    EXPECT_FLOAT_EQ(bad.loadFail, defaults.loadFail);
    EXPECT_FLOAT_EQ(bad.showFail, defaults.showFail);
    // The seed has no default value, so a refused one leaves the optional empty.
    EXPECT_FALSE(bad.seed.has_value());
    EXPECT_FLOAT_EQ(bad.videoSeconds, 15.0f);
    // One warning for each of the six bad settings.
    EXPECT_EQ(capture.Count(engine::LogLevel::Warning), 6);
    EXPECT_TRUE(capture.Contains("HOUSEADS_FILL must be between"));
    StoredSettings::ResetForTests();
}
