// A process killed at any moment leaves a database that opens, holds the
// result of every Save() that had returned, and never half of one.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <random>
#include <thread>

#include "engine/storage/StorageTestSupport.h"
#include "engine/storage/StoredSettings.h"

namespace {

using engine::StoredSettings;

// About 2 KB that differs for every counter value.
std::string BlobFor(int counter) {
    std::string blob;
    while (blob.size() < 2048) blob += std::to_string(counter * 7919) + "-" + std::to_string(counter) + ";";
    blob.resize(2048);
    return blob;
}

// The child: saves forever and reports every Save() that returned. Only
// async-signal-safe exits; no test machinery runs here.
[[noreturn]] void SaveUntilKilled(const std::filesystem::path& db, int reportFd) {
    try {
        if (!StoredSettings::Open(db)) ::_exit(3);
        for (int i = StoredSettings::GetInt("counter", 0) + 1;; ++i) {
            StoredSettings::SetInt("counter", i);
            StoredSettings::SetString("mirror", std::to_string(i));
            StoredSettings::SetString("blob", BlobFor(i));
            if (!StoredSettings::Save()) ::_exit(4);
            if (::write(reportFd, &i, sizeof i) != static_cast<ssize_t>(sizeof i)) ::_exit(5);
        }
    } catch (...) {
        ::_exit(6);
    }
}

TEST(StoredSettings, SaveSurvivesKill) {
    constexpr int kIterations = 60;
    storagetest::TempDir dir;
    const std::filesystem::path db = dir.path / "settings.db";
    const unsigned seed = std::random_device{}();
    SCOPED_TRACE(testing::Message() << "seed " << seed);
    std::mt19937 random(seed);
    std::uniform_int_distribution<int> delayUs(0, 20000);

    int verified = 0;      // counter found on disk after the previous kill
    int killedMidRun = 0;  // iterations in which the child had completed saves
    for (int iteration = 0; iteration < kIterations; ++iteration) {
        SCOPED_TRACE(testing::Message() << "iteration " << iteration);
        StoredSettings::ResetForTests();  // no connection may cross the fork
        int fds[2];
        ASSERT_EQ(::pipe(fds), 0);
        pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            ::close(fds[0]);
            SaveUntilKilled(db, fds[1]);
        }
        ::close(fds[1]);

        int lastReported = 0;
        int value = 0;
        // One kill in four may land before the first save, even inside Open.
        const bool waitForFirstSave = iteration % 4 != 0;
        if (waitForFirstSave && ::read(fds[0], &value, sizeof value) == static_cast<ssize_t>(sizeof value)) {
            lastReported = value;
        }
        std::this_thread::sleep_for(std::chrono::microseconds(delayUs(random)));
        ::kill(child, SIGKILL);
        while (::read(fds[0], &value, sizeof value) == static_cast<ssize_t>(sizeof value)) {
            lastReported = std::max(lastReported, value);
        }
        ::close(fds[0]);
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL)
            << "the child stopped by itself with status " << WEXITSTATUS(status);

        ASSERT_TRUE(StoredSettings::Open(db));
        const int floor = std::max(verified, lastReported);
        if (!StoredSettings::HasKey("counter")) {
            ASSERT_EQ(floor, 0) << "a completed save was lost";
            ASSERT_FALSE(StoredSettings::HasKey("mirror"));
            ASSERT_FALSE(StoredSettings::HasKey("blob"));
        } else {
            const int counter = StoredSettings::GetInt("counter", -1);
            ASSERT_EQ(StoredSettings::GetString("mirror"), std::to_string(counter)) << "a save was torn";
            ASSERT_EQ(StoredSettings::GetString("blob"), BlobFor(counter)) << "a save was torn";
            ASSERT_GE(counter, floor) << "a completed save was lost";
            // At most the one save that finished after the last report.
            ASSERT_LE(counter, floor + 1);
            killedMidRun += counter > verified ? 1 : 0;
            verified = counter;
        }
        StoredSettings::Close();
    }
    StoredSettings::ResetForTests();
    // Otherwise the loop above proved little.
    EXPECT_GE(killedMidRun, kIterations / 2);
}

}  // namespace
