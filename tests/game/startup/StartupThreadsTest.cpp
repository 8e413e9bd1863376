// The real start-up with its worker thread: the loading page mounts the package in the background while
// the main thread counts the start and reads the local date, then opens the board.
#include <gtest/gtest.h>

#include "../support/RealGameFixture.h"
#include "engine/storage/StoredSettings.h"

class StartupThreads : public RealGameFixture {};

TEST_F(StartupThreads, TheBackgroundMountAndTheMainThreadsDateReadingReachTheBoard) {
    ASSERT_TRUE(StartToBoard());
    EXPECT_TRUE(engine::StoredSettings::HasKey("ABVERSION_NEW1"));
    EXPECT_NE(harness->Find("actorNode/self/grid3"), nullptr);
}
