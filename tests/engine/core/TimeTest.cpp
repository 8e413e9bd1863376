/*
 * Checks the game, real-time and wall clocks behind Time and WallClock. Game time moves with the
 * steps given to Runtime::Tick, after scaling and pausing. Real time and wall time come from
 * replaceable sources; ManualClock serves as one, so no test has to wait.
 */
#include <gtest/gtest.h>

#include "CoreTestSupport.h"
#include "engine/core/Log.h"

using namespace engine;
using namespace coretest;

namespace {

class Clocks : public CoreTest {};

TEST_F(Clocks, GameTimeIsScaledAndStandsStillWhilePaused) {
    struct Frame {
        float step;
        float scale;
        bool paused;
        float expectedDelta;
        float expectedTime;
    };
    // Step times scale gives the delta: 0.5 * 2 = 1.0 takes the time from 0.5 to 1.5. The values
    // are exact in binary, which is what allows comparison with EXPECT_EQ.
    const std::vector<Frame> frames = {
        {0.5f, 1.0f, false, 0.5f, 0.5f}, {0.5f, 2.0f, false, 1.0f, 1.5f},    {0.5f, 0.0f, false, 0.0f, 1.5f},
        {0.5f, 1.0f, true, 0.0f, 1.5f},  {0.25f, 1.0f, false, 0.25f, 1.75f},
    };
    int frame = 0;
    for (auto& f : frames) {
        Time::SetTimeScale(f.scale);
        Time::SetPaused(f.paused);
        Runtime::Tick(f.step);
        ++frame;
        EXPECT_EQ(Time::deltaTime(), f.expectedDelta) << "frame " << frame;
        EXPECT_EQ(Time::time(), f.expectedTime) << "frame " << frame;
        EXPECT_EQ(Time::unscaledDeltaTime(), f.step) << "frame " << frame;
        EXPECT_EQ(Time::frameCount(), frame);
    }
    // 0.5 + 0.5 + 0.5 + 0.25, without the paused step; game time is also 1.75, but through
    // different terms: 0.5 + 1.0 + 0 + 0.25.
    EXPECT_EQ(Time::unscaledTime(), 1.75f) << "the paused frame does not count, the one at scale 0 does";
}

TEST_F(Clocks, BadStepsAndScalesAreRefused) {
    LogCapture log;
    Runtime::Tick(-1.0f);
    // NaN compares false with every number, so a plain check for a step below zero would let it
    // through.
    Runtime::Tick(std::numeric_limits<float>::quiet_NaN());
    EXPECT_EQ(Time::time(), 0.0f);
    EXPECT_EQ(log.Count(LogLevel::Warning), 2);
    Time::SetTimeScale(-2.0f);
    EXPECT_EQ(Time::timeScale(), 1.0f);
    EXPECT_TRUE(log.Contains(LogLevel::Error, "time scale"));
}

TEST_F(Clocks, WallClockCanBeReplacedAndRestored) {
    ManualClock wall(1000000000.75);  // September 2001
    WallClock::SetSource(wall.Source());
    // The fraction .75 is cut off, not rounded up.
    EXPECT_EQ(WallClock::NowUnixSeconds(), 1000000000);
    wall.Advance(3.0 * 365 * 24 * 3600);  // three years later
    EXPECT_EQ(WallClock::NowUnixSeconds(), 1000000000 + 3LL * 365 * 24 * 3600);
    EXPECT_DOUBLE_EQ(WallClock::NowUtcSeconds(), wall.Now());

    WallClock::SetSource(nullptr);
    EXPECT_GT(WallClock::NowUnixSeconds(), 1600000000) << "back on the system clock, long after 2001";
}

TEST_F(Clocks, RealTimeFollowsTheMonotonicClockNotTheFrameSteps) {
    ManualClock monotonic(500.0);
    Time::SetMonotonicClock(monotonic.Source());
    EXPECT_DOUBLE_EQ(Time::realtimeSinceStartup(), 0.0) << "restarts from zero";
    monotonic.Advance(2.5);
    Runtime::Tick(10.0f);
    EXPECT_DOUBLE_EQ(Time::realtimeSinceStartup(), 2.5);
    Runtime::ResetForTests();
    monotonic.Advance(1.0);
    // Had the manual clock still been in use, the reading would be at least 1.0.
    EXPECT_LT(Time::realtimeSinceStartup(), 1.0) << "the reset restores the system clock";
}

}  // namespace
