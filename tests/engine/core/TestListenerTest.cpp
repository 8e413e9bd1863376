// The harness's listener, seen from outside: this binary runs one of the probe cases below in a
// process of its own, and the case's result and output are checked.
#include "harness/TestListener.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "harness/ShellRun.h"

namespace {

using ProbeRun = testshell::ShellResult;

ProbeRun RunProbe(const std::string& probe, const std::string& env = "") {
    // The path names this process by its id because /proc/self would mean the shell or its child.
    // A setting in env precedes the command and so applies to that run alone, and 2>&1 puts error
    // output into the text being checked. The probes are disabled so that an ordinary run skips
    // them, hence the flag that runs them anyway.
    const std::string command =
        env + " /proc/" + std::to_string(::getpid()) +
        "/exe --gtest_also_run_disabled_tests --gtest_filter=ListenerProbe.DISABLED_" + probe + " 2>&1";
    return testshell::RunShell(command);
}

}  // namespace

// ---- the probes: run only by the cases below ----

TEST(ListenerProbe, DISABLED_UncapturedError) {
    // No assertion fails here, so a failing exit code can only come from the listener noticing the
    // line.
    engine::Log::Error("probe: a line nobody expected");
}

TEST(ListenerProbe, DISABLED_CapturedError) {
    engine::LogCapture log;
    engine::Log::Error("probe: an expected line");
    EXPECT_TRUE(log.Contains(engine::LogLevel::Error, "probe: an expected line"));
}

TEST(ListenerProbe, DISABLED_UncapturedWarning) {
    engine::Log::Warning("probe: a warning");
}

TEST(ListenerProbe, DISABLED_FailsAndShowsItsDraw) {
    // Printed so that the calling test can compare the draws of separate processes.
    std::printf("first draw %llu\n", static_cast<unsigned long long>(engine::Random::Stream("probe")()));
    // The seed is looked for in the output of a failed test, so this probe has to fail.
    ADD_FAILURE() << "failing on purpose";
}

// ---- the cases ----

TEST(TestListener, FailsATestOnAnErrorLineNoCaptureExpectedAndNamesTheLine) {
    ProbeRun uncaptured = RunProbe("UncapturedError");
    EXPECT_NE(uncaptured.exitCode, 0) << uncaptured.output;
    EXPECT_NE(uncaptured.output.find("[error] probe: a line nobody expected"), std::string::npos)
        << uncaptured.output;

    ProbeRun captured = RunProbe("CapturedError");
    EXPECT_EQ(captured.exitCode, 0) << captured.output;
    EXPECT_EQ(captured.output.find("probe: an expected line"), std::string::npos)
        << "silenced by its capture";

    ProbeRun warning = RunProbe("UncapturedWarning");
    EXPECT_EQ(warning.exitCode, 0) << "a warning does not fail the test\n" << warning.output;
    EXPECT_NE(warning.output.find("uncaptured warning: probe: a warning"), std::string::npos)
        << warning.output;
}

TEST(TestListener, AFailedTestPrintsItsSeedAndTheSeedRepeatsTheRun) {
    // Worked out in this process from the suite and test names, DISABLED_ included, and expected
    // to equal the seed the other process reports.
    const std::uint64_t own =
        harness::TestListener::SeedFor("ListenerProbe", "DISABLED_FailsAndShowsItsDraw");
    ProbeRun first = RunProbe("FailsAndShowsItsDraw");
    ProbeRun second = RunProbe("FailsAndShowsItsDraw");
    EXPECT_NE(first.output.find("ran with random seed " + std::to_string(own) +
                                " (repeat it with MUSTER_TEST_SEED=" + std::to_string(own) + ")"),
              std::string::npos)
        << first.output;
    auto draw = [](const std::string& output) {
        const size_t at = output.find("first draw ");
        // Gives the text from "first draw " up to the line's end, or an empty string if it is
        // missing. Without a newline the length is larger than what is left, and substr stops at
        // the end.
        return at == std::string::npos ? std::string() : output.substr(at, output.find('\n', at) - at);
    };
    // Two missing draws would compare equal below, so an empty one has to stop the test first.
    ASSERT_FALSE(draw(first.output).empty()) << first.output;
    EXPECT_EQ(draw(first.output), draw(second.output)) << "the test's own seed is fixed";

    ProbeRun forced = RunProbe("FailsAndShowsItsDraw", "MUSTER_TEST_SEED=42");
    // The space after 42 keeps a longer number such as 420 from matching.
    EXPECT_NE(forced.output.find("ran with random seed 42 "), std::string::npos) << forced.output;
    EXPECT_NE(draw(forced.output), draw(first.output));

    ProbeRun bad = RunProbe("FailsAndShowsItsDraw", "MUSTER_TEST_SEED=-3");
    // Tells a refused seed apart from failed tests, for which gtest returns 1.
    EXPECT_EQ(bad.exitCode, 2);
    EXPECT_NE(bad.output.find("MUSTER_TEST_SEED takes a whole number"), std::string::npos) << bad.output;
}
