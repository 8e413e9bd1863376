// The SDK start-up of a real game: its order, the level test it reports, and crash reports that a
// crashed run leaves behind and the next start uploads.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <stdexcept>
#include <thread>

#include "../support/RealGameFixture.h"
#include "engine/core/Log.h"
#include "engine/core/SceneManager.h"
#include "engine/storage/StoredSettings.h"
#include "game/services/ABTestManager.h"
#include "game/services/AFManager.h"
#include "game/services/OnLineConfig.h"
#include "game/services/SDKManager.h"
#include "sdk/crash/CrashReporter.h"

namespace {

// Adds to the real-game fixture a way to read which test groups were reported.
class SDKStartup : public RealGameFixture {
  protected:
    std::vector<std::string> Groups() const {
        std::vector<std::string> groups;
        // Picks the "_chnl_ab" values out of the recorded user properties in the order they were
        // sent, so a comparison with a full list also catches a group sent twice.
        for (const auto& p : analytics->properties)
            if (p.contains("_chnl_ab")) groups.push_back(p["_chnl_ab"].get<std::string>());
        return groups;
    }
};

TEST_F(SDKStartup, RunsEveryStepInOrderBeforeTheFirstFrame) {
    Start(0);
    // Compares the whole list, so a step that is missing, repeated, added or moved fails the test.
    EXPECT_EQ(SDKManager::stepsRun,
              (std::vector<std::string>{"InitSDKID", "InitCrashReporter", "InitVelk", "InitAttribution",
                                        "InitAnalyticsSdk", "InitAdMediation", "InitOnLineConfig"}));
    EXPECT_EQ(engine::SceneManager::FindObjectsOfType<AFManager>().size(), 1u);
    std::vector<OnLineConfig*> configs = engine::SceneManager::FindObjectsOfType<OnLineConfig>();
    ASSERT_EQ(configs.size(), 1u);
    EXPECT_EQ(configs.front()->gameObject()->name(), "OnLineConfig");
    EXPECT_FALSE(configs.front()->url.empty()) << "the fetch starts when the object is made";
    EXPECT_TRUE(sdk::CrashReporter::IsInitialized());
    EXPECT_TRUE(SDKManager::analyticsCollectionEnabled);
    // Compares pointers: the recorder put in by the fixture must still be the installed object
    // after the "InitVelk" step, otherwise the tests that read `analytics` would see nothing.
    EXPECT_EQ(VelkController::platform, analytics) << "a platform installed before start-up is kept";
}

TEST_F(SDKStartup, TheLevelTestDrawsOnceAndReportsItsGroupAtEveryStart) {
    struct Row {
        int draw;
        const char* group;
    };
    // The draws sit on both sides of the split: 0 to 49 gives "A", 50 to 99 gives "B".
    for (const Row& row : {Row{0, "A"}, Row{49, "A"}, Row{50, "B"}, Row{99, "B"}}) {
        // Without this the group stored by the row before would be kept and the new draw would not
        // happen.
        engine::StoredSettings::DeleteKey(ABTestManager::kLevelTestGroupKey);
        analytics->properties.clear();
        // The row is captured by value, so the hook holds its own copy and does not depend on the
        // loop's list.
        ABTestManager::drawPercent = [row] { return row.draw; };
        engine::LogCapture log;
        Start(2);
        EXPECT_TRUE(log.Contains("【关卡测试】分组随机值:" + std::to_string(row.draw))) << row.draw;
        EXPECT_TRUE(log.Contains(std::string("【关卡测试】分配测试分组：") + row.group)) << row.draw;
        EXPECT_EQ(harness->Setting(ABTestManager::kLevelTestGroupKey), row.group) << row.draw;
        EXPECT_EQ(Groups(), std::vector<std::string>{row.group}) << row.draw;
        // Ends this run so that the next row begins with a launch of its own.
        Restart();
    }
}

TEST_F(SDKStartup, AStoredLevelGroupIsKeptWithoutADraw) {
    engine::StoredSettings::SetString(ABTestManager::kLevelTestGroupKey, "B");
    bool drew = false;
    // The hook would return 0, which is group "A", so a draw made by mistake shows both in `drew`
    // and in the reported group.
    ABTestManager::drawPercent = [&] {
        drew = true;
        return 0;
    };
    engine::LogCapture log;
    Start(2);
    EXPECT_FALSE(drew);
    EXPECT_FALSE(log.Contains("【关卡测试】分组随机值"));
    EXPECT_FALSE(log.Contains("【关卡测试】分配测试分组"));
    EXPECT_TRUE(log.Contains("【关卡测试】当前测试分组：B"));
    EXPECT_EQ(Groups(), std::vector<std::string>{"B"});
}

// Runs `crash` in a child process whose crash reporter writes into `folder`; the child's wait status.
template <class Crash>
int CrashAChild(const std::filesystem::path& folder, Crash crash) {
    // The crash takes down only the forked copy; the test process lives on to read the files that
    // copy left in `folder`.
    const pid_t child = ::fork();
    if (child == 0) {
        engine::Log::SetConsoleEnabled(false);
        // Exit code 3 means the handler could not be installed and 4 that `crash` returned. Both
        // are normal exits, so the callers' WIFSIGNALED check fails on them. _exit leaves out the
        // exit handlers and buffered output the child copied from its parent.
        if (!sdk::CrashReporter::EnableExceptionHandler(folder)) ::_exit(3);
        crash();
        ::_exit(4);
    }
    // The wait lasts until the child has ended, so its report is complete before the caller looks
    // for it.
    int status = 0;
    ::waitpid(child, &status, 0);
    return status;
}

// Throws from a named function; nothing on the way up catches it, and its text must turn up in the
// report's reason.
[[noreturn]] void ThrowFromDeepInside() {
    throw std::runtime_error("the board lost a cell");
}

TEST_F(SDKStartup, ACrashLeavesAReportThatTheNextStartLogsUploadsAndRemoves) {
    // This is the folder the SDK start-up looks in under the data folder, so the report written by
    // the child is pending for Start below.
    const std::filesystem::path crashes = dataDir / SDKManager::kCrashFolder;
    const int status = CrashAChild(crashes, [] { sdk::CrashReporter::CrashForTest(); });
    ASSERT_TRUE(WIFSIGNALED(status)) << status;
    EXPECT_EQ(WTERMSIG(status), SIGSEGV) << "the process still dies of its signal";

    // Collecting must leave the file where it is, because the start further down has to find and
    // upload the same report.
    std::vector<sdk::CrashReport> reports = sdk::CrashReporter::CollectPending(crashes);
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].reason, "signal 11 (SIGSEGV)");
    EXPECT_GE(reports[0].frames.size(), 3u);
    bool named = false;
    // The name may stand in any frame, since its place in the backtrace is not fixed.
    for (const std::string& frame : reports[0].frames)
        named = named || frame.find("sdk::CrashReporter::CrashForTest()") != std::string::npos;
    EXPECT_TRUE(named) << "frames are demangled: " << ::testing::PrintToString(reports[0].frames);
    // owner_all is mode 0700: the folder with the reports is closed to the group and to other
    // users.
    EXPECT_EQ(std::filesystem::status(crashes).permissions() & std::filesystem::perms::all,
              std::filesystem::perms::owner_all);

    engine::LogCapture log;
    Start(2);
    std::vector<RecordingAnalytics::Sent> sent = analytics->Named(SDKManager::kCrashEvent);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].params["reason"], "signal 11 (SIGSEGV)");
    EXPECT_NE(sent[0].params["backtrace"].get<std::string>().find("CrashForTest"), std::string::npos);
    EXPECT_EQ(sent[0].params["frames"], static_cast<int>(reports[0].frames.size()));
    int lines = 0;
    // rfind with position 0 tests for a prefix. The lines are counted rather than looked up, so a
    // message logged twice fails.
    for (const auto& r : log.Records())
        if (r.text.rfind("[Crash] the last run crashed: signal 11 (SIGSEGV)", 0) == 0) ++lines;
    EXPECT_EQ(lines, 1);
    EXPECT_TRUE(sdk::CrashReporter::CollectPending(crashes).empty()) << "uploaded reports are removed";

    Restart();
    // Drops the event of the first start, so that one sent by the second start would stand out.
    analytics->events.clear();
    Start(2);
    EXPECT_TRUE(analytics->Named(SDKManager::kCrashEvent).empty()) << "a report goes out once";
}

TEST_F(SDKStartup, AnUncaughtExceptionIsOneReportWithItsMessage) {
    const std::filesystem::path crashes = dataDir / SDKManager::kCrashFolder;
    // On a thread of its own: nothing (not even the test framework) catches it there.
    const int status = CrashAChild(crashes, [] { std::thread([] { ThrowFromDeepInside(); }).join(); });
    ASSERT_TRUE(WIFSIGNALED(status));
    // An exception that leaves a thread's function ends in std::terminate, which aborts; that is
    // why the signal is SIGABRT here and not SIGSEGV.
    EXPECT_EQ(WTERMSIG(status), SIGABRT);
    std::vector<sdk::CrashReport> reports = sdk::CrashReporter::CollectPending(crashes);
    ASSERT_EQ(reports.size(), 1u) << "the abort after the exception writes no second report";
    EXPECT_EQ(reports[0].reason, "uncaught exception: the board lost a cell");
}

TEST_F(SDKStartup, StrayAndCutShortFilesInTheCrashFolder) {
    const std::filesystem::path crashes = dataDir / SDKManager::kCrashFolder;
    // An ofstream does not create folders, so without this line the three files below would
    // silently not exist.
    std::filesystem::create_directories(crashes);
    // A report with a valid head whose text stops after one frame. It is still uploaded, with a
    // note in the backtrace that it was cut short. The temporary stream closes at the end of the
    // statement, so the file is on disk before Start.
    std::ofstream(crashes / "crash-1-1.txt")
        << "muster crash report 1\ntime: 100\nreason: signal 7 (SIGBUS)\n"
           "base: 0x0\nbacktrace:\nmuster(+0x10) [0x10]\n";
    // The name fits a report but the content does not: it gives a warning, is not sent and stays
    // in the folder.
    std::ofstream(crashes / "crash-2-2.txt") << "hello, I am not a report\n";
    std::ofstream(crashes / "notes.txt") << "the operator's own file\n";
    engine::LogCapture log;
    Start(2);
    std::vector<RecordingAnalytics::Sent> sent = analytics->Named(SDKManager::kCrashEvent);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].params["reason"], "signal 7 (SIGBUS)");
    EXPECT_NE(sent[0].params["backtrace"].get<std::string>().find("(backtrace cut short)"),
              std::string::npos);
    EXPECT_TRUE(log.Contains(engine::LogLevel::Warning, "crash-2-2.txt is not a crash report"));
    EXPECT_FALSE(std::filesystem::exists(crashes / "crash-1-1.txt"));
    EXPECT_TRUE(std::filesystem::exists(crashes / "crash-2-2.txt")) << "what is not a report is left alone";
    EXPECT_TRUE(std::filesystem::exists(crashes / "notes.txt"));
}

}  // namespace
