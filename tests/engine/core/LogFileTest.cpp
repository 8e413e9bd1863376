// The log file: every level written with its text unchanged, rotation by size keeping a fixed number of
// old files, a folder that cannot be made, and where the file goes by default.
#include "engine/core/LogFile.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>

#include "engine/core/Log.h"

namespace fs = std::filesystem;
using namespace engine;

namespace {

// Takes the whole file in one go through its stream buffer. A file that cannot be opened gives an
// empty string, so a search in the result fails instead of throwing.
std::string Read(const fs::path& file) {
    std::ifstream in(file);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// The log file is process-wide state behind static calls, so each test has to leave it closed for
// the next one.
class LogFileTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // The test's name is part of the folder, so tests running side by side do not share files.
        // Removing the folder first clears what an aborted run left behind; remove_all accepts a
        // missing folder.
        folder = fs::temp_directory_path() /
                 ("muster-logfile-" +
                  std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        fs::remove_all(folder);
    }
    void TearDown() override {
        // Closed before the folder is removed, so that no open file is left inside it.
        LogFile::Close();
        fs::remove_all(folder);
    }
    fs::path folder;
    LogCapture quiet;  // keeps the lines off the test's console
};

}  // namespace

TEST_F(LogFileTest, EveryLineGoesToTheFileWithItsLevelAndTextAsWritten) {
    // Neither "state" nor "muster" exists yet, so Open has to create the whole chain of folders.
    ASSERT_TRUE(LogFile::Open({folder / "state" / "muster"}));
    EXPECT_EQ(LogFile::Path(), folder / "state" / "muster" / "muster.log");
    Log::Info("vok load:Audio/click.wav succeed");
    Log::Warning("资源加载失败");
    Log::Error("the third");
    LogFile::Close();
    // Still a valid call with no file open; it just must not show up in the text read below.
    Log::Info("after closing");

    const std::string text = Read(folder / "state" / "muster" / "muster.log");
    EXPECT_NE(text.find("[info] vok load:Audio/click.wav succeed\n"), std::string::npos) << text;
    EXPECT_NE(text.find("[warning] 资源加载失败\n"), std::string::npos) << text;
    EXPECT_NE(text.find("[error] the third\n"), std::string::npos) << text;
    EXPECT_EQ(text.find("after closing"), std::string::npos);
    // A second run appends.
    ASSERT_TRUE(LogFile::Open({folder / "state" / "muster"}));
    Log::Info("second run");
    LogFile::Close();
    const std::string again = Read(folder / "state" / "muster" / "muster.log");
    EXPECT_NE(again.find("the third"), std::string::npos);
    EXPECT_NE(again.find("second run"), std::string::npos);
}

TEST_F(LogFileTest, AFullFileIsRotatedAndOnlyTheNewestOldFilesAreKept) {
    // At most 4096 bytes per file and two old files besides the current one.
    LogFileOptions options{folder, "muster.log", 4096, 2};
    ASSERT_TRUE(LogFile::Open(options));
    const std::string line(100, 'x');
    // The 200 lines come to more than 20,000 bytes, while three files of 4096 hold 12,288 at most,
    // so rotation must happen several times and the oldest lines must be dropped.
    for (int i = 0; i < 200; ++i) Log::Info(std::to_string(i) + " " + line);
    LogFile::Close();

    EXPECT_TRUE(fs::exists(folder / "muster.log"));
    EXPECT_TRUE(fs::exists(folder / "muster.log.1"));
    EXPECT_TRUE(fs::exists(folder / "muster.log.2"));
    EXPECT_FALSE(fs::exists(folder / "muster.log.3"));
    // For this bound to hold, rotation has to come before the line that would cross the limit, not
    // after it.
    for (const char* name : {"muster.log", "muster.log.1", "muster.log.2"})
        EXPECT_LE(fs::file_size(folder / name), 4096u) << name;
    // The newest line is in the current file, the one before the rotation in .1.
    const std::string current = Read(folder / "muster.log");
    EXPECT_NE(current.find("199 " + line), std::string::npos);
    EXPECT_EQ(Read(folder / "muster.log.1").find("199 "), std::string::npos);
}

TEST_F(LogFileTest, AFolderThatCannotBeMadeIsReportedAndNothingIsOpen) {
    fs::create_directories(folder);
    // The temporary stream is closed at the end of the statement. A regular file now sits where a
    // parent folder is needed, so creating "muster" below it must fail.
    std::ofstream(folder / "plain-file") << "x";
    std::string error;
    EXPECT_FALSE(LogFile::Open({folder / "plain-file" / "muster"}, &error));
    EXPECT_NE(error.find("plain-file"), std::string::npos) << error;
    EXPECT_FALSE(LogFile::IsOpen());
    EXPECT_TRUE(LogFile::Path().empty());
    // The folder itself is usable here; it is the file name leading out of it that gets refused.
    EXPECT_FALSE(LogFile::Open({folder, "../escape.log"}, &error));
}

TEST(LogFileDirectory, FollowsXdgStateHomeElseTheHomeFolder) {
    struct Case {
        const char* state;  // nullptr: unset
        const char* home;
        const char* expected;
    };
    const Case cases[] = {
        {"/tmp/st", "/home/p", "/tmp/st/muster"},
        {nullptr, "/home/p", "/home/p/.local/state/muster"},
        {"relative/dir", "/home/p", "/home/p/.local/state/muster"},  // a relative value is ignored
        {"", "/home/p", "/home/p/.local/state/muster"},
        {nullptr, nullptr, ""},
    };
    // Kept as string copies, because the pointer getenv returns may stop being valid once setenv
    // or unsetenv changes the variable. An empty optional means the variable was unset, which
    // differs from set but empty.
    const std::optional<std::string> oldState =
        std::getenv("XDG_STATE_HOME") ? std::optional<std::string>(std::getenv("XDG_STATE_HOME"))
                                      : std::nullopt;
    const std::optional<std::string> oldHome =
        std::getenv("HOME") ? std::optional<std::string>(std::getenv("HOME")) : std::nullopt;
    for (const Case& c : cases) {
        c.state ? setenv("XDG_STATE_HOME", c.state, 1) : unsetenv("XDG_STATE_HOME");
        c.home ? setenv("HOME", c.home, 1) : unsetenv("HOME");
        // A failed EXPECT lets the loop go on, so the code restoring the environment is still
        // reached; an ASSERT would return before it. The fallback text is there because a null
        // char pointer must not be streamed.
        EXPECT_EQ(DefaultLogDirectory(), fs::path(c.expected)) << (c.state ? c.state : "(unset)");
    }
    oldState ? setenv("XDG_STATE_HOME", oldState->c_str(), 1) : unsetenv("XDG_STATE_HOME");
    oldHome ? setenv("HOME", oldHome->c_str(), 1) : unsetenv("HOME");
}
