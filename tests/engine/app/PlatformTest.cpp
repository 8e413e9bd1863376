// Platform facts and desktop services: opening URLs without a shell, the clipboard, build flags, screen.
#include "engine/app/Platform.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <thread>

#include "AppTestReset.h"
#include "engine/core/Log.h"

namespace engine {
namespace {

class PlatformTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // The reset also puts the platform's state back to its defaults, so each test starts
        // without the spawner, flags or clipboard text of another.
        folder = testing::ResetAppState(::testing::UnitTest::GetInstance()->current_test_info()->name());
    }
    void TearDown() override {
        // The spawners set by these tests refer to the tests' own locals, so they must not stay
        // installed once a test is over.
        Platform::ResetForTests();
        std::filesystem::remove_all(folder);
    }
    std::filesystem::path folder;
};

TEST_F(PlatformTest, OpenUrlHandsTheUrlToTheOpenerAsOneArgument) {
    std::vector<std::vector<std::string>> calls;
    // Stands in for starting a process: it notes the argument list and reports success, so nothing
    // is opened.
    Platform::SetSpawner([&](const std::vector<std::string>& argv) {
        calls.push_back(argv);
        return true;
    });
    const std::string urls[] = {
        "https://play.example.com/store/apps/details?id=com.muster&hl=en",
        // Everything a shell would act on stays inside the one argument.
        "https://x.test/a b;rm -rf ~ && echo $(id) `id` | cat > /tmp/p 'q' \"d\" *",
    };
    for (const std::string& url : urls) {
        SCOPED_TRACE(url);
        calls.clear();
        EXPECT_TRUE(Platform::OpenURL(url));
        ASSERT_EQ(calls.size(), 1u);
        // Exactly two arguments, the program and the whole URL, even for the one with spaces and
        // quotes.
        EXPECT_EQ(calls[0], (std::vector<std::string>{"xdg-open", url}));
    }
}

TEST_F(PlatformTest, OpenUrlRefusesEmptyAndUnprintableUrls) {
    int calls = 0;
    // Counts the call and then returns true, so a false from OpenURL cannot come from the spawner.
    Platform::SetSpawner([&](const std::vector<std::string>&) { return ++calls, true; });
    // The length 16 covers the 15 characters of the address and the NUL after them. Built from the
    // literal alone, the string would stop before the NUL and be an ordinary URL.
    const std::string bad[] = {"", "https://a.test/\nxdg-open evil", std::string("https://a.test/\0x", 16),
                               "https://a.test/\x1b[2J", "https://exämple.test/"};
    for (const std::string& url : bad) {
        SCOPED_TRACE(url);
        LogCapture log;
        EXPECT_FALSE(Platform::OpenURL(url));
        // The capture is new for each URL, so this means one error per refusal and not a running
        // total.
        EXPECT_EQ(log.Count(LogLevel::Error), 1);
    }
    EXPECT_EQ(calls, 0);
}

TEST_F(PlatformTest, OpenUrlReportsAnOpenerThatCannotStart) {
    Platform::SetSpawner([](const std::vector<std::string>&) { return false; });
    LogCapture log;
    EXPECT_FALSE(Platform::OpenURL("https://a.test/"));
    EXPECT_TRUE(log.Contains(LogLevel::Error, "OpenURL: could not open https://a.test/"));
}

// The real spawner, with an opener of our own first in PATH that writes down what it was given.
class RealOpener : public PlatformTest {
  protected:
    void SetUp() override {
        // The base goes first, because it creates the folder that the tests put into PATH.
        PlatformTest::SetUp();
        // getenv gives null when PATH is unset, and a string must not be built from null.
        savedPath = std::getenv("PATH") ? std::getenv("PATH") : "";
    }
    void TearDown() override {
        // The environment belongs to the whole process, so PATH is put back here, where it also
        // happens after a failed assertion.
        setenv("PATH", savedPath.c_str(), 1);
        PlatformTest::TearDown();
    }
    std::string savedPath;
};

TEST_F(RealOpener, ReceivesTheUrlUnchangedAndUnsplit) {
    auto out = folder / "args.txt";
    auto script = folder / "xdg-open";
    {
        // The inner block closes the stream, so the script is completely written before it is run.
        std::ofstream s(script);
        // The script writes its argument count and first argument to tmp.txt and then renames that
        // to args.txt. The test waits for args.txt, so it cannot read a half-written note.
        s << "#!/bin/sh\nprintf '%s\\n' \"$#\" \"$1\" > \"" << (folder / "tmp.txt").string() << "\"\nmv \""
          << (folder / "tmp.txt").string() << "\" \"" << out.string() << "\"\n";
    }
    // Without the execute bit the file could not be started as a program.
    chmod(script.c_str(), 0700);
    // The folder comes first, so this xdg-open is found before an installed one. The old PATH
    // stays behind it, because the script needs mv.
    setenv("PATH", (folder.string() + ":" + savedPath).c_str(), 1);

    // If a shell ever read this URL, the part after the semicolon would create the file pwned,
    // which the last check looks for.
    const std::string url = "https://x.test/?a=1;touch " + (folder / "pwned").string() + " $(id) `id`";
    ASSERT_TRUE(Platform::OpenURL(url));
    // The opener runs on its own; wait for its note (bounded, not a speed check).
    for (int i = 0; i < 500 && !std::filesystem::exists(out); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    // After 500 waits of 10 ms, 5 s in all, the loop gives up. The file then cannot be opened, got
    // stays empty and the comparison fails.
    std::ifstream in(out);
    std::stringstream got;
    got << in.rdbuf();
    EXPECT_EQ(got.str(), "1\n" + url + "\n");
    EXPECT_FALSE(std::filesystem::exists(folder / "pwned"));
}

TEST_F(RealOpener, MissingOpenerIsLoggedNotFatal) {
    setenv("PATH", folder.c_str(), 1);  // an empty folder: no xdg-open anywhere
    LogCapture log;
    EXPECT_FALSE(Platform::OpenURL("https://a.test/"));
    EXPECT_TRUE(log.Contains(LogLevel::Error, "OpenURL: cannot start xdg-open"));
}

TEST_F(PlatformTest, ClipboardWithoutAWindowIsKeptInTheApp) {
    EXPECT_EQ(Platform::GetClipboard(), "");
    Platform::SetClipboard("log:\nboom\nstackTrace:\nat Main()");
    EXPECT_EQ(Platform::GetClipboard(), "log:\nboom\nstackTrace:\nat Main()");
    // An empty text has to replace the old one, not be ignored.
    Platform::SetClipboard("");
    EXPECT_EQ(Platform::GetClipboard(), "");
}

TEST_F(PlatformTest, BuildFactsComeFromTheBuildAndTheCommandLine) {
    EXPECT_EQ(Platform::VersionText(), "1.0.4");
    EXPECT_EQ(Platform::PackageId(), MUSTER_PACKAGE_ID);
#ifdef MUSTER_DEVELOPMENT_BUILD
    // A build with this macro counts as a development build whatever the flag says; without it,
    // the flag alone decides.
    const bool debugBuild = true;
#else
    const bool debugBuild = false;
#endif
    for (bool development : {false, true})
        for (bool editor : {false, true}) {
            Platform::SetFlags(development, editor);
            EXPECT_EQ(Platform::IsDevelopmentBuild(), debugBuild || development);
            EXPECT_EQ(Platform::IsEditor(), editor);
        }
    EXPECT_GT(Platform::SystemMemorySizeMB(), 0);
}

TEST_F(PlatformTest, FoldersDefaultToTheBuiltinRootAndTheDataDirectory) {
    EXPECT_EQ(Platform::DataPath(), Assets::BuiltinRoot());
    // The default holds until a path is set, as the lines below do.
    EXPECT_EQ(Platform::PersistentDataPath(), DefaultDataDirectory());
    Platform::SetPersistentDataPath(folder);
    EXPECT_EQ(Platform::PersistentDataPath(), folder);
}

TEST_F(PlatformTest, TabletIsAnAspectNearFourToThree) {
    struct Case {
        glm::ivec2 size;
        bool tablet;
    };
    // The two sides are compared whichever way the screen is turned: 1024 / 768 is about 1.33 and
    // counts in both orientations, while 1280 / 800 is 1.6 and does not. A size of zero has no
    // ratio and must simply give false.
    const Case cases[] = {
        {{540, 960}, false},    // the default portrait phone
        {{1080, 2340}, false},  // a long phone
        {{768, 1024}, true},   {{1024, 768}, true},
        {{1536, 2048}, true},  {{800, 1280}, false},  // 16:10 reads as a phone-like aspect
        {{0, 0}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.size.x) + "x" + std::to_string(c.size.y));
        EXPECT_EQ(Platform::IsTabletAspect(c.size), c.tablet);
    }
    EXPECT_EQ(Platform::ScreenSize(), glm::ivec2(540, 960));
    Platform::SetScreenSize({0, 0});  // a minimised window: the last real size stays
    EXPECT_EQ(Platform::ScreenSize(), glm::ivec2(540, 960));
}

}  // namespace
}  // namespace engine
