/*
 * Drives Timer through simulated frames and checks when callbacks fire, how they are cancelled and
 * how timer records are reused. Timers are added through static calls that return a tag, and
 * Runtime::Tick moves the clock and runs those that are due. Callbacks leave their trace in a
 * Counter or, where order matters, in a shared journal of strings. The clock, the timers and the
 * journal outlive a single test, so Reset clears them on both sides of each one.
 */
#include "game/framework/Timer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/core/Runtime.h"
#include "engine/core/Scene.h"
#include "engine/core/Time.h"
#include "game/framework/TimeUtils.h"

// Outside the anonymous namespace so that its C++ name is what a game class's would be.
struct TimerTestOuter {
    // Nested so that its qualified name begins with that of the outer struct, which the test of
    // clearing by class relies on.
    struct Helper {
        void Fire();
    };
    void Fire();
};

namespace {

// The journal is a local static, so it is built on first use and every callback appends to the
// same vector in the order it runs.
std::vector<std::string>& TimerJournal() {
    static std::vector<std::string> journal;
    return journal;
}

struct Counter {
    int calls = 0;
    void Fire() { ++calls; }
    // Does the same as Fire but is a different method, which lets a test tell apart two callbacks
    // on one object.
    void Other() { ++calls; }
};

class TimerTest : public ::testing::Test {
  protected:
    void SetUp() override { Reset(); }
    void TearDown() override { Reset(); }
    static void Reset() {
        Timer::ResetForTests();
        engine::Runtime::ResetForTests();
        TimerJournal().clear();
    }
    // Steps of 0.25 s add up exactly in a float clock.
    static void Frames(int count, float step = 0.25f) {
        for (int i = 0; i < count; ++i) engine::Runtime::Tick(step);
    }
};

TEST_F(TimerTest, TagsStartAt1001AndAreNotReusedWithTheirRecords) {
    Counter c;
    EXPECT_EQ(Timer::SetTimeout(0.25f, Action<>(&c, &Counter::Fire)), 1001);
    EXPECT_EQ(Timer::SetTimeout(0.25f, Action<>(&c, &Counter::Fire)), 1002);
    Frames(1);
    EXPECT_EQ(c.calls, 2);
    EXPECT_EQ(Timer::FreeRecordCount(), 2);
    // This timer takes a record from the pool, which drops from 2 to 1, yet it gets the new tag
    // 1003. An old tag therefore cannot name a later timer that uses the same record.
    EXPECT_EQ(Timer::SetInterval(1.0f, Action<>(&c, &Counter::Fire)), 1003);
    EXPECT_EQ(Timer::FreeRecordCount(), 1);
    // Uses up a tag even though its single firing happens inside the call and nothing is
    // scheduled.
    EXPECT_EQ(Timer::SetInterval(1.0f, Action<>(&c, &Counter::Fire), true, 1), 1004);
}

TEST_F(TimerTest, ATimeoutFiresOnceInTheFirstFrameAtOrAfterItsExpiry) {
    Frames(40);  // clock 10.0
    ASSERT_EQ(engine::Time::time(), 10.0f);
    Counter c;
    // The expiry is 10.0 + 0.5 = 10.5. The frame at 10.25 is too early, and the one at exactly
    // 10.5 already counts as due.
    Timer::SetTimeout(0.5f, Action<>(&c, &Counter::Fire));
    Frames(1);
    EXPECT_EQ(c.calls, 0) << "at 10.25";
    Frames(1);
    EXPECT_EQ(c.calls, 1) << "at 10.5";
    Frames(8);
    EXPECT_EQ(c.calls, 1);
    EXPECT_EQ(Timer::ActiveTimerCount(), 0);
}

TEST_F(TimerTest, IntervalsFireTheirCountAndImmediateFiresInsideTheCall) {
    struct Case {
        bool immediate;
        // The total number of firings, including the immediate one; 0 means without end.
        int32_t times;
        int insideCall;
        int afterSixSeconds;
        bool stillActive;
    };
    const std::vector<Case> cases = {
        {false, 0, 0, 6, true},                           // without end, about once a second
        {false, 3, 0, 3, false}, {true, 1, 1, 1, false},  // fired inside the call, nothing scheduled
        {true, 0, 1, 7, true},   {true, 3, 1, 3, false},
    };
    for (const auto& c : cases) {
        // Every case starts with the clock at zero and no timers, so the one before it cannot add
        // calls.
        Reset();
        Counter counter;
        const int32_t tag =
            Timer::SetInterval(1.0f, Action<>(&counter, &Counter::Fire), c.immediate, c.times);
        const std::string what =
            "immediate " + std::to_string(c.immediate) + ", times " + std::to_string(c.times);
        EXPECT_EQ(counter.calls, c.insideCall) << what;
        // Twelve frames of 0.5 s make 6 s. An endless one-second timer fires 6 times, or 7 with
        // the immediate call; with times 3 and immediate, one call comes inside and two follow.
        Frames(12, 0.5f);
        EXPECT_EQ(counter.calls, c.afterSixSeconds) << what;
        EXPECT_EQ(Timer::GetTimer(tag).has_value(), c.stillActive) << what;
    }
}

TEST_F(TimerTest, ARepeatingTimerFiresAtMostOncePerFrame) {
    Counter c;
    Timer::SetInterval(0.25f, Action<>(&c, &Counter::Fire));
    Frames(1, 2.0f);
    EXPECT_EQ(c.calls, 1);
    // The 2 s frame covers eight intervals but gives one call. The next expiry is counted from the
    // current clock, 2.0 + 0.25 = 2.25, and not from the missed expiry at 0.25, so lost firings
    // are not made up later.
    EXPECT_EQ(Timer::GetTimer(Action<>(&c, &Counter::Fire))->expirationTime, 2.25f);
}

TEST_F(TimerTest, CallerLateCoalescesUntilItHasRun) {
    Counter c;
    // Three requests for the same object and method before a frame leave one timer and lead to one
    // call.
    for (int i = 0; i < 3; ++i) Timer::CallerLate(Action<>(&c, &Counter::Fire));
    EXPECT_EQ(Timer::ActiveTimerCount(), 1);
    EXPECT_EQ(c.calls, 0);
    Frames(1);
    EXPECT_EQ(c.calls, 1);
    EXPECT_FALSE(Timer::IsLatePending(Action<>(&c, &Counter::Fire)));

    // The pending mark went away when the call ran, so this request is accepted and brings the
    // total to 2.
    Timer::CallerLate(Action<>(&c, &Counter::Fire));
    Frames(2);
    EXPECT_EQ(c.calls, 2);
}

TEST_F(TimerTest, ACancelledLateCallCanBeRequestedAgain) {
    Counter c;
    Timer::CallerLate(Action<>(&c, &Counter::Fire));
    // Cancelling has to remove the pending mark along with the timer. If the mark stayed, the next
    // request would be taken for a duplicate and c.calls would remain 0.
    Timer::ClearTimer(Action<>(&c, &Counter::Fire));
    Timer::CallerLate(Action<>(&c, &Counter::Fire));
    Frames(1);
    EXPECT_EQ(c.calls, 1);
}

TEST_F(TimerTest, GetTimerGivesADetachedCopyOfAnActiveTimerOnly) {
    Counter c;
    const int32_t tag = Timer::SetInterval(1.0f, Action<>(&c, &Counter::Fire), false, 2);
    auto copy = Timer::GetTimer(tag);
    ASSERT_TRUE(copy.has_value());
    EXPECT_EQ(copy->tag, tag);
    EXPECT_EQ(copy->life, 1.0f);
    EXPECT_EQ(copy->count, 2);
    EXPECT_EQ(copy->func, Action<>(&c, &Counter::Fire));
    // These changes must not reach the real timer. With an expiry of 100 it would not fire in the
    // next four frames, and with a count of 1 its first firing would be its last.
    copy->count = 1;
    copy->expirationTime = 100.0f;
    // Four frames make 1 s and one firing, so the real count goes from 2 to 1; the next four use
    // up the last one and the timer is gone.
    Frames(4);
    EXPECT_EQ(Timer::GetTimer(tag)->count, 1);
    Frames(4);
    EXPECT_EQ(c.calls, 2);
    EXPECT_FALSE(Timer::GetTimer(tag).has_value());
    EXPECT_FALSE(Timer::GetTimer(Action<>(&c, &Counter::Fire)).has_value());
}

TEST_F(TimerTest, ClearingByTagOrCallbackCancelsWhatItNames) {
    Counter a;
    Counter b;
    const int32_t first = Timer::SetTimeout(0.25f, Action<>(&a, &Counter::Fire));
    Timer::SetTimeout(0.25f, Action<>(&a, &Counter::Fire));
    Timer::SetTimeout(0.25f, Action<>(&a, &Counter::Fire));
    Timer::SetTimeout(0.25f, Action<>(&a, &Counter::Other));
    Timer::SetTimeout(0.25f, Action<>(&b, &Counter::Fire));

    Timer::ClearTimer(first);
    EXPECT_EQ(Timer::ActiveTimerCount(), 4);
    Timer::ClearTimer(first);  // gone already: nothing
    // Matches object and method together. Of the four timers left it removes the two with a and
    // Fire, and keeps a with Other and b with Fire.
    Timer::ClearTimer(Action<>(&a, &Counter::Fire));
    EXPECT_EQ(Timer::ActiveTimerCount(), 2);
    Frames(1);
    EXPECT_EQ(a.calls, 1);
    EXPECT_EQ(b.calls, 1);

    Timer::SetInterval(1.0f, Action<>(&a, &Counter::Fire));
    Timer::CallerLate(Action<>(&b, &Counter::Fire));
    // Clears the pending marks of late calls as well as the timers, so a late call can be
    // requested again afterwards.
    Timer::ClearTimers();
    EXPECT_EQ(Timer::ActiveTimerCount(), 0);
    EXPECT_FALSE(Timer::IsLatePending(Action<>(&b, &Counter::Fire)));
}

class ShopPage : public engine::Component {
    MUSTER_COMPONENT(ShopPage)
  public:
    void Fire() { TimerJournal().push_back("shop"); }
};
class TipsPage : public engine::Component {
    MUSTER_COMPONENT(TipsPage)
  public:
    void Fire() { TimerJournal().push_back("tips"); }
};
void FreeFire() {
    TimerJournal().push_back("free");
}

TEST_F(TimerTest, ClearingByClassCancelsEveryOwnerOfThatClass) {
    auto* root = engine::GameObject::Create("pages");
    auto* shop1 = root->AddComponent<ShopPage>();
    // A second page of the same class on another object, to show that clearing goes by class and
    // not by instance.
    auto* shop2 = engine::GameObject::Create("other", root)->AddComponent<ShopPage>();
    auto* tips = root->AddComponent<TipsPage>();
    TimerTestOuter outer;
    TimerTestOuter::Helper helper;

    Timer::SetTimeout(0.25f, Action<>(shop1, &ShopPage::Fire));
    Timer::SetTimeout(0.25f, Action<>(shop2, &ShopPage::Fire));
    // A closure has no method to name its class, so it is bound to shop2 and counts as belonging
    // to that owner.
    Timer::SetTimeout(0.25f, Action<>::Bind(shop2, [] { TimerJournal().push_back("shop closure"); }));
    Timer::SetTimeout(0.25f, Action<>(tips, &TipsPage::Fire));
    Timer::SetTimeout(0.25f, Action<>(&outer, &TimerTestOuter::Fire));
    Timer::SetTimeout(0.25f, Action<>(&helper, &TimerTestOuter::Helper::Fire));
    Timer::SetTimeout(0.25f, Action<>(&FreeFire));
    Timer::SetTimeout(0.25f, Action<>::Bind(nullptr, [] { TimerJournal().push_back("ownerless"); }));

    Timer::ClearTimer(shop1);   // the other shop page and its closure too
    Timer::ClearTimer(&outer);  // a class declared inside it counts as the outer class
    Frames(1);
    // The free function and the closure bound to null have no owning class, so clearing by class
    // leaves them alone. The survivors fire in the order they were added.
    EXPECT_EQ(TimerJournal(), (std::vector<std::string>{"tips", "free", "ownerless"}));
}

TEST_F(TimerTest, ATimerAddedByACallbackIsVisitedInTheSamePass) {
    struct Chain {
        int links = 0;
        void Fire() {
            TimerJournal().push_back("link" + std::to_string(links));
            // With a delay of 0 the new timer is due at the current clock, so the pass that is
            // running reaches it too. The limit of three links is what ends the chain; without it
            // the pass would keep finding a new timer.
            if (++links < 3) Timer::SetTimeout(0.0f, Action<>(this, &Chain::Fire));
        }
    } chain;
    Timer::SetTimeout(0.25f, Action<>(&chain, &Chain::Fire));
    Frames(1);
    EXPECT_EQ(TimerJournal(), (std::vector<std::string>{"link0", "link1", "link2"}));
    // The one-shot's record was back in the pool before its callback ran, so one record served all.
    EXPECT_EQ(Timer::FreeRecordCount(), 1);
}

TEST_F(TimerTest, ATimerThatCancelsItselfMakesThePassSkipTheNextOne) {
    struct Self {
        int32_t tag = 0;
        void Fire() {
            TimerJournal().push_back("self");
            // The timer is removed while the pass is still going through the timers, and the one
            // after it is passed over for that frame.
            Timer::ClearTimer(tag);
        }
    } self;
    Counter next;
    // Has to be added before the other timer, because the skip affects the one that follows.
    self.tag = Timer::SetInterval(0.25f, Action<>(&self, &Self::Fire));
    Timer::SetInterval(0.25f, Action<>(&next, &Counter::Fire));
    Frames(1);
    EXPECT_EQ(next.calls, 0);
    Frames(1);
    // The skipped timer is delayed, not lost: it was due at 0.25 and fires in the frame at 0.5.
    EXPECT_EQ(next.calls, 1);
}

TEST_F(TimerTest, TheTickingObjectComesWithTheFirstTimerAndSurvivesSceneLoads) {
    EXPECT_EQ(engine::GameObject::Find("TimerNode"), nullptr);
    Counter c;
    Timer::SetInterval(0.25f, Action<>(&c, &Counter::Fire));
    engine::GameObject* node = engine::GameObject::Find("TimerNode");
    ASSERT_NE(node, nullptr);
    ASSERT_NE(node->scene(), nullptr);
    // The node lives in a persistent scene, which is what keeps timers running when another scene
    // is loaded.
    EXPECT_TRUE(node->scene()->IsPersistent());
    EXPECT_NE(node->GetComponent<Timer>(), nullptr);
    Timer::SetTimeout(0.25f, Action<>(&c, &Counter::Fire));
    // A second timer uses the existing node instead of making another.
    EXPECT_EQ(engine::GameObject::Find("TimerNode"), node);
}

TEST_F(TimerTest, TheUtcTextIsShiftedByEightHoursAndRounded) {
    struct Case {
        double unixSeconds;
        const char* expected;
    };
    // Eight hours are 28800 s, so 1700000000 becomes 1699971200. The fraction is rounded to the
    // nearest second: .4 goes down and .6 goes up to 1699971201.
    const std::vector<Case> cases = {
        {1700000000.0, "1699971200"},
        {1700000000.4, "1699971200"},
        {1700000000.6, "1699971201"},
    };
    for (const auto& c : cases) {
        engine::WallClock::SetSource([&] { return c.unixSeconds; });
        EXPECT_EQ(TimeUtils::GetUTCTime(), c.expected) << c.unixSeconds;
    }
    // The last source refers to a loop variable that no longer exists, so it is replaced before
    // anything reads the clock again.
    engine::WallClock::SetSource(nullptr);
}

}  // namespace

// Defined down here because TimerJournal is not yet declared where the struct is. Neither "outer"
// nor "helper" appears in the expected journal, as both timers are cancelled before the frame
// runs.
void TimerTestOuter::Fire() {
    TimerJournal().push_back("outer");
}
void TimerTestOuter::Helper::Fire() {
    TimerJournal().push_back("helper");
}
