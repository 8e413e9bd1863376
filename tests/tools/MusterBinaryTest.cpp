// The muster binary end to end: scripts with screenshots, a failing expectation, no display, and
// the settings command sharing the game's database.
#include <gtest/gtest.h>
#include <stb/stb_image.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "game/support/OfflineChild.h"
#include "harness/ShellRun.h"

namespace fs = std::filesystem;

namespace {

using BinaryResult = testshell::ShellResult;

BinaryResult RunMuster(const std::string& arguments, const std::string& environment = "") {
    const std::string command = environment + " SDL_AUDIODRIVER=dummy '" + std::string(MUSTER_BINARY_PATH) +
                                "' " + arguments + " 2>&1";
    BinaryResult r = testshell::RunShell(command);
    EXPECT_EQ(game_test::RemoteAddressLines(r.output), "");
    return r;
}

struct MusterBinary : ::testing::Test {
    void SetUp() override {
        folder =
            fs::temp_directory_path() /
            ("muster-binary-" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) +
             "-" + std::to_string(::getpid()));  // other checkouts on the machine run the same case
        fs::remove_all(folder);
        fs::create_directories(folder);
    }
    void TearDown() override { fs::remove_all(folder); }
    fs::path Script(const std::string& text) const {
        fs::path file = folder / "script.txt";
        std::ofstream(file) << text;
        return file;
    }
    std::string DataDir() const { return "--data-dir '" + (folder / "data").string() + "'"; }
    // For the tests that start the game itself: its services stay on loopback.
    void KeepOffline(const std::string& name = "data") const {
        ASSERT_TRUE(game_test::KeepOnLoopback(folder / name));
    }
    fs::path folder;
};

}  // namespace

TEST_F(MusterBinary, AScriptTakesAScreenshotOfTheLitSceneAndItsText) {
    const fs::path shot = folder / "shot.png";
    auto script = Script("frames 3\nexpect-text //Title Render <color=#FFD23F>check</color>\nshot " +
                         shot.string() + "\n");
    BinaryResult r = RunMuster("--scene RenderCheck --script '" + script.string() + "' " + DataDir(),
                               "SDL_VIDEODRIVER=offscreen");
    ASSERT_EQ(r.exitCode, 0) << r.output;

    int w = 0, h = 0, channels = 0;
    unsigned char* pixels = stbi_load(shot.c_str(), &w, &h, &channels, 4);
    ASSERT_NE(pixels, nullptr) << r.output;
    EXPECT_EQ(w, 540);
    EXPECT_EQ(h, 960);
    auto at = [&](int x, int y) { return pixels + 4 * (y * w + x); };
    // The red box stands in the middle of the picture, lit: red clearly above green and blue.
    const unsigned char* box = at(w / 2, h / 2);
    EXPECT_GT(box[0], box[1] + 60) << int(box[0]) << "," << int(box[1]) << "," << int(box[2]);
    // The title banner is dark, its text white or gold: some bright pixels inside the banner.
    int bright = 0;
    for (int y = 50; y < 130; ++y)
        for (int x = 60; x < 480; ++x) bright += at(x, y)[0] > 220 ? 1 : 0;
    EXPECT_GT(bright, 200);
    stbi_image_free(pixels);
}

TEST_F(MusterBinary, AFailingExpectationExitsOneAndSaysWhere) {
    auto script = Script("frames 1\nexpect-text //Title Something else\n");
    BinaryResult r =
        RunMuster("--headless --scene RenderCheck --script '" + script.string() + "' " + DataDir());
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(r.output.find("script.txt:2"), std::string::npos) << r.output;
    EXPECT_NE(r.output.find("Something else"), std::string::npos) << r.output;
}

TEST_F(MusterBinary, WithoutADisplayItSaysSoInOneLineAndSuggestsHeadless) {
    for (const char* environment :
         {"SDL_VIDEODRIVER=nosuchdriver", "env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER"}) {
        BinaryResult r = RunMuster(DataDir(), environment);
        EXPECT_EQ(r.exitCode, 1) << environment;
        EXPECT_NE(r.output.find("no display"), std::string::npos) << r.output;
        EXPECT_NE(r.output.find("--headless"), std::string::npos) << r.output;
        EXPECT_EQ(std::count(r.output.begin(), r.output.end(), '\n'), 1) << r.output;
    }
}

TEST_F(MusterBinary, TheSettingsCommandReadsWhatAHeadlessRunStored) {
    KeepOffline();
    BinaryResult game = RunMuster("--headless --frames 30 " + DataDir());
    ASSERT_EQ(game.exitCode, 0) << game.output;
    BinaryResult set = RunMuster(DataDir() + " settings set PLAYER_NOTE string 'two words'");
    ASSERT_EQ(set.exitCode, 0) << set.output;
    BinaryResult get = RunMuster(DataDir() + " settings get PLAYER_NOTE");
    EXPECT_EQ(get.exitCode, 0);
    EXPECT_EQ(get.output, "two words\n");
    EXPECT_EQ(RunMuster(DataDir() + " settings get NOT_THERE").exitCode, 1);
}

TEST_F(MusterBinary, AScriptInAWindowStepsTheGameLikeAHeadlessRun) {
    // Waits are counted in frame steps: after 4 s of script the loading page (3 s at least) has
    // opened the board in a window too, however fast the frames were drawn.
    KeepOffline();
    auto script = Script("wait 4\nexpect-active Canvas/ShowInfoPage 1\n");
    BinaryResult r =
        RunMuster("--script '" + script.string() + "' " + DataDir(), "SDL_VIDEODRIVER=offscreen");
    EXPECT_EQ(r.exitCode, 0) << r.output;
}

TEST_F(MusterBinary, VersionPrintsTheGamesVersionAndStartsNothing) {
    BinaryResult r = RunMuster("--version " + DataDir());
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.output, std::string("muster ") + MUSTER_VERSION_TEXT + "\n");
    EXPECT_FALSE(fs::exists(folder / "data")) << "no settings were opened";
}

// Every line reaches the log file under the state folder; the console of a release run shows only
// warnings and errors, a debug run's shows everything.
TEST_F(MusterBinary, TheLogFileGetsEveryLineAndAReleaseConsoleOnlyWarningsAndErrors) {
    KeepOffline();
    const fs::path state = folder / "state";
    const std::string environment = "XDG_STATE_HOME='" + state.string() + "'";
    BinaryResult release = RunMuster("--headless --frames 5 --run-mode release " + DataDir(), environment);
    ASSERT_EQ(release.exitCode, 0) << release.output;
    EXPECT_EQ(release.output.find("[info]"), std::string::npos) << release.output;

    std::ifstream in(state / "muster" / "muster.log");
    const std::string logged((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_NE(logged.find("[info] muster " MUSTER_VERSION_TEXT ": headless"), std::string::npos) << logged;
    EXPECT_EQ(game_test::RemoteAddressLines(logged), "");  // the info lines name the addresses asked

    BinaryResult debug = RunMuster("--headless --frames 5 --run-mode debug " + DataDir(), environment);
    ASSERT_EQ(debug.exitCode, 0) << debug.output;
    EXPECT_NE(debug.output.find("[info] muster " MUSTER_VERSION_TEXT ": headless"), std::string::npos)
        << debug.output;
}

// The A/B group is the first draw of a fresh start: the same --seed draws the same group, another
// seed another one (1 and 2 are known to differ), and the log names the seed so a run can be repeated.
TEST_F(MusterBinary, TheSeedRepeatsTheDrawsOfARunAndABadSeedIsRefused) {
    auto groupWith = [&](const std::string& seed, const std::string& name) {
        const std::string dataDir = "--data-dir '" + (folder / name).string() + "'";
        KeepOffline(name);
        // The debug run mode prints info lines on the console in every build.
        BinaryResult game =
            RunMuster("--headless --run-mode debug --frames 30 --seed " + seed + " " + dataDir);
        EXPECT_EQ(game.exitCode, 0) << game.output;
        EXPECT_NE(game.output.find("[info] random seed " + seed + "\n"), std::string::npos) << game.output;
        return RunMuster(dataDir + " settings get ABVERSION_NEW1").output;
    };
    const std::string first = groupWith("1", "one");
    EXPECT_FALSE(first.empty());
    EXPECT_EQ(groupWith("1", "again"), first);
    EXPECT_NE(groupWith("2", "other"), first);

    BinaryResult bad = RunMuster("--headless --seed 1e3 " + DataDir());
    EXPECT_EQ(bad.exitCode, 2);
    EXPECT_NE(bad.output.find("--seed takes a whole number from 0 to 18446744073709551615, got '1e3'"),
              std::string::npos)
        << bad.output;
    EXPECT_FALSE(fs::exists(folder / "data")) << "nothing was started";
}
