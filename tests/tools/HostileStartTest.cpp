// The muster binary given what no good start could use: damaged content, a scene or a script that is
// not there, out-of-range options, a second game on the same data folder. Each ends the start with an
// error line and a non-zero exit, and the player's record is left exactly as it was.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <thread>

#include "game/support/OfflineChild.h"

namespace fs = std::filesystem;

namespace {

// The result of one shell command. The exit code stays -1 when the command could not be run or did
// not exit normally, a value that matches none of the codes the tests expect.
struct StartResult {
    int exitCode = -1;
    std::string output;
};

// Runs the command through the shell and reads its output to the end before asking for the status,
// so a child that prints more than the pipe holds is not left blocked. Error lines arrive in the
// same text as normal output, which lets the tests search one string.
StartResult Shell(const std::string& command) {
    StartResult result;
    FILE* pipe = popen((command + " 2>&1").c_str(), "r");
    if (!pipe) return result;
    std::array<char, 4096> buffer{};
    while (size_t n = fread(buffer.data(), 1, buffer.size(), pipe)) result.output.append(buffer.data(), n);
    // pclose waits for the command and returns a wait status, not an exit code, so it has to be
    // unpacked first.
    const int status = pclose(pipe);
    result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}

// Keeps a path with spaces as one shell word. The path itself must not contain a single quote.
std::string Quote(const fs::path& p) {
    return "'" + p.string() + "'";
}

// A file that is not there reads as an empty string, so the lock file can be polled before it
// exists.
std::string ReadAll(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The temporary stream closes at the end of the statement, so the bytes are written out before a
// game is started on the file.
void WriteAll(const fs::path& file, const std::string& bytes) {
    std::ofstream(file, std::ios::binary | std::ios::trunc) << bytes;
}

// Gives each test a folder named after it, emptied before the test as well as after, so leftovers
// of an interrupted run cannot change the result. SetUp only names the data folder and does not
// create it.
struct HostileStart : ::testing::Test {
    void SetUp() override {
        folder = fs::temp_directory_path() /
                 ("muster-hostile-" +
                  std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        fs::remove_all(folder);
        fs::create_directories(folder);
        data = folder / "data";
    }
    void TearDown() override { fs::remove_all(folder); }

    // The environment variable stands first so the shell sets it for this one command. Every run
    // made through here is also checked for remote addresses in its output.
    StartResult Muster(const std::string& arguments, const fs::path& binary = MUSTER_BINARY_PATH) const {
        StartResult r =
            Shell("SDL_AUDIODRIVER=dummy " + Quote(binary) + " --data-dir " + Quote(data) + " " + arguments);
        EXPECT_EQ(game_test::RemoteAddressLines(r.output), "");
        return r;
    }
    // A player with some progress, stored by the settings command, in a folder kept on loopback.
    void StoreARecord() const {
        // A failed ASSERT leaves this helper but not the calling test; the search for 4321 in the
        // bad content test catches a record that was not stored.
        ASSERT_TRUE(game_test::KeepOnLoopback(data));
        ASSERT_EQ(Muster("settings set USER_DATA string '{\"gold\":4321,\"currentStage\":3}'").exitCode, 0);
    }
    // The whole output, line end and any messages included, so compare it with another result of
    // this method rather than with bare JSON.
    std::string StoredRecord() const { return Muster("settings get USER_DATA").output; }

    // A content package made from the built one, changed by `edit` in its staging copy.
    fs::path PackageWith(const std::function<void(const fs::path& bin)>& edit) const {
        // The copy is made afresh on every call: one case's edit does not reach the next, and the
        // build's own staging folder stays unchanged.
        const fs::path stage = folder / "stage";
        fs::remove_all(stage);
        fs::copy(fs::path(MUSTER_BUILD_DIR) / "package-stage", stage, fs::copy_options::recursive);
        edit(stage / "Assets" / "AssetsPackage" / "Bin");
        const fs::path package = folder / "package.zip";
        fs::remove(package);
        // Archiving from inside the staging folder makes the entry names begin with Assets instead
        // of a path on this machine.
        const StartResult zip =
            Shell("cd " + Quote(stage) + " && cmake -E tar cf " + Quote(package) + " --format=zip Assets");
        EXPECT_EQ(zip.exitCode, 0) << zip.output;
        return package;
    }

    fs::path folder;
    fs::path data;
};

}  // namespace

TEST_F(HostileStart, BadContentEndsTheStartWithOneReasonAndLeavesTheRecordAlone) {
    const std::string built = ReadAll(fs::path(MUSTER_BUILD_DIR) / "indata");
    ASSERT_GT(built.size(), 1000u);
    struct Case {
        const char* name;
        // A function, so the package is made when its case runs. The PackageWith cases all write
        // the same package.zip and would overwrite each other if prepared together.
        std::function<fs::path()> package;
        const char* reason;
    };
    const Case cases[] = {
        {"missing package", [&] { return folder / "nothing-here.zip"; }, "is missing or not a package"},
        {"garbage package",
         [&] {
             WriteAll(folder / "garbage.zip", std::string(5000, 'x'));
             return folder / "garbage.zip";
         },
         "is missing or not a package"},
        {"truncated package",
         [&] {
             // A zip keeps its central directory at the end, so the first half alone lacks it.
             WriteAll(folder / "half.zip", built.substr(0, built.size() / 2));
             return folder / "half.zip";
         },
         "is missing or not a package"},
        {"package without its tables",
         [&] { return PackageWith([](const fs::path& bin) { fs::remove_all(bin); }); },
         "has no table Bin/Language.bytes"},
        {"table with a negative record count",
         [&] {
             return PackageWith([](const fs::path& bin) {
                 // Four 0xff bytes read as a signed 32-bit count give -1. The literal holds no
                 // zero byte, so the string gets all four.
                 WriteAll(bin / "StageData103.bytes", std::string("\xff\xff\xff\xff"));
             });
         },
         "negative record count"},
        {"table with no records",
         [&] {
             // The length is given explicitly because a literal of zero bytes would convert to an
             // empty string; this writes four bytes, a count of 0.
             return PackageWith(
                 [](const fs::path& bin) { WriteAll(bin / "RoleData101.bytes", std::string(4, '\0')); });
         },
         "Bin/RoleData101.bytes has no records"},
    };
    StoreARecord();
    const std::string before = StoredRecord();
    ASSERT_NE(before.find("4321"), std::string::npos) << before;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path package = c.package();
        // The frame limit ends the run by itself should the damaged package be accepted, and the
        // exit code check then fails instead of the test hanging.
        const StartResult r = Muster("--headless --frames 400 --package " + Quote(package));
        EXPECT_EQ(r.exitCode, 1) << r.output;
        EXPECT_NE(r.output.find("muster: cannot start: "), std::string::npos) << r.output;
        EXPECT_NE(r.output.find(c.reason), std::string::npos) << r.output;
        EXPECT_EQ(StoredRecord(), before);
    }
}

TEST_F(HostileStart, WithoutTheBuiltInFolderTheGameDoesNotStart) {
    // The binary alone beside its package: no builtin/ next to it.
    const fs::path lonely = folder / "bin";
    fs::create_directories(lonely);
    fs::copy_file(MUSTER_BINARY_PATH, lonely / "muster");
    fs::copy_file(fs::path(MUSTER_BUILD_DIR) / "indata", lonely / "indata");
    StoreARecord();
    const std::string before = StoredRecord();
    const StartResult r = Muster("--headless --frames 400", lonely / "muster");
    EXPECT_EQ(r.exitCode, 1) << r.output;
    EXPECT_NE(r.output.find("built-in resources folder"), std::string::npos) << r.output;
    EXPECT_EQ(StoredRecord(), before);
}

TEST_F(HostileStart, AnUnknownSceneOrAScriptThatIsNotAFileExitsNonZero) {
    ASSERT_TRUE(game_test::KeepOnLoopback(data));  // the game starts before it reads the script
    const StartResult scene = Muster("--headless --frames 5 --scene NoSuchScene");
    EXPECT_EQ(scene.exitCode, 1) << scene.output;
    EXPECT_NE(scene.output.find("no built-in scene named 'NoSuchScene'"), std::string::npos) << scene.output;

    // The test's own folder serves as a path that exists but cannot be read as a script.
    const StartResult directory = Muster("--headless --script " + Quote(folder));
    EXPECT_EQ(directory.exitCode, 1) << directory.output;
    EXPECT_NE(directory.output.find("is a directory, not a script"), std::string::npos) << directory.output;
}

// Exit code 2 marks refused options, as opposed to 1 for a start that failed. No record is stored
// first, so a settings.db found afterwards could only come from the refused run.
TEST_F(HostileStart, OutOfRangeClockAndStepAreRefusedBeforeAnythingIsStored) {
    for (const char* option : {"--utc 1e300", "--utc -5", "--dt 1e-40"}) {
        SCOPED_TRACE(option);
        const StartResult r = Muster(std::string("--headless --frames 5 ") + option);
        EXPECT_EQ(r.exitCode, 2) << r.output;
        EXPECT_FALSE(fs::exists(data / "settings.db"));
    }
}

TEST_F(HostileStart, ASecondGameOnTheSameDataFolderSaysSoAndStopsUntilTheFirstDies) {
    ASSERT_TRUE(game_test::KeepOnLoopback(data));
    const pid_t first = ::fork();
    ASSERT_GE(first, 0);
    // The child becomes the game directly, without a shell between, so the pid from fork is the
    // one the lock file names and the one killed later. With no frame limit it keeps running until
    // then.
    if (first == 0) {
        ::setenv("SDL_AUDIODRIVER", "dummy", 1);
        const std::string dataDir = data.string();
        ::execl(MUSTER_BINARY_PATH, "muster", "--headless", "--data-dir", dataDir.c_str(),
                static_cast<char*>(nullptr));
        ::_exit(127);
    }
    // The first game holds the lock once the lock file names it (the settings were stored before).
    const std::string holder = std::to_string(first) + "\n";
    // Waits at most 200 times 25 ms, about 5 s, and goes on as soon as the file holds the pid and
    // its line end.
    for (int i = 0; i < 200 && ReadAll(data / "muster.lock") != holder; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(25));
    ASSERT_EQ(ReadAll(data / "muster.lock"), holder);

    const StartResult second = Muster("--headless --frames 5");
    EXPECT_EQ(second.exitCode, 1) << second.output;
    EXPECT_NE(second.output.find("another game is already running on the data folder"), std::string::npos)
        << second.output;
    EXPECT_NE(second.output.find("process " + std::to_string(first)), std::string::npos) << second.output;
    // The settings command still works beside a running game.
    EXPECT_EQ(Muster("settings set PLAYER_NOTE string hello").exitCode, 0);

    // Killed outright, the holder leaves no stale lock behind.
    ::kill(first, SIGKILL);
    // Waiting for the killed process makes sure it has ended, and its locks with it, before the
    // next game starts; otherwise that start could still meet the old holder.
    int status = 0;
    ::waitpid(first, &status, 0);
    const StartResult after = Muster("--headless --frames 5");
    EXPECT_EQ(after.exitCode, 0) << after.output;
}
