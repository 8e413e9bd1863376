/*
 * Opens CheckNetWorkPage while offline, then restores the network and expects the page to be gone
 * one frame later.
 */
#include "SidePagesFixture.h"
#include "game/pages/CheckNetWorkPage.h"
#include "host/HostEnvironment.h"

class CheckNetWorkPageTest : public SidePagesFixture {};

TEST_F(CheckNetWorkPageTest, ThePageCoversTheGameUntilTheFirstFrameTheNetworkIsBack) {
    // The editor always reports a connection, so the override below would have no effect there.
    host::HostEnvironment::SetEditor(false);
    host::HostEnvironment::SetNetworkOverride(false);
    Launch();
    ASSERT_NE(Push<CheckNetWorkPage>(), nullptr);
    harness->Seconds(1.0);
    EXPECT_TRUE(IsOpen("CheckNetWorkPage"));

    host::HostEnvironment::SetNetworkOverride(true);
    harness->Frames(1);
    EXPECT_FALSE(IsOpen("CheckNetWorkPage"));
    EXPECT_EQ(harness->Find("Canvas/CheckNetWorkPage"), nullptr);
}
