// The back key through the host activity (Android's back, Esc on the desktop): it closes the top page
// the way its own button would, and on the board asks before quitting.
#include <gtest/gtest.h>

#include <string>

#include "FlowFixture.h"
#include "game/framework/BackKey.h"
#include "host/HostActivity.h"

namespace {

void Back() {
    host::HostActivity::currentActivity().onBackPressed();
}

}  // namespace

class BackKeyTest : public FlowFixture {
  protected:
    void SetUp() override {
        FlowFixture::SetUp();
        BackKey::quitRequest = [this] { ++quits; };
        // A lost battle at stage 3: the result page pays a share and its thanks button closes it.
        SaveRecord(R"({"gold":50,"currentStage":3,"actorDict":{}})");
        OpenBoard();
    }
    int quits = 0;
};

TEST_F(BackKeyTest, OnTheBoardItAsksFirstAndQuitsOnlyWhenTold) {
    Back();
    harness->Frames(2);
    ASSERT_TRUE(PageOpen("TipsPage"));
    EXPECT_EQ(quits, 0);
    // Back again is the question's cancel: the board stays.
    Back();
    harness->Seconds(0.5);
    EXPECT_FALSE(PageOpen("TipsPage"));
    EXPECT_EQ(quits, 0);

    Back();
    harness->Frames(2);
    ASSERT_TRUE(harness->Tap("Canvas/TipsPage//okBtn")) << harness->LastFailure();
    harness->Frames(2);
    EXPECT_EQ(quits, 1);
}

TEST_F(BackKeyTest, ItClosesTheTopPageAsItsOwnButtonWould) {
    ASSERT_TRUE(harness->Tap("Canvas/ShowInfoPage//settingBtn")) << harness->LastFailure();
    harness->Seconds(0.5);
    ASSERT_TRUE(PageOpen("SettingPage"));
    Back();
    harness->Seconds(0.5);
    EXPECT_FALSE(PageOpen("SettingPage"));
    EXPECT_FALSE(PageOpen("TipsPage")) << "closing a page does not ask about quitting";

    // The result page: back is its thanks button once that shows.
    ASSERT_TRUE(harness->Tap("Canvas/ShowInfoPage//playBtn"));
    for (int i = 0; i < 60 * 60 && !PageOpen("GameOverPage"); ++i) harness->Frames(1);
    ASSERT_TRUE(PageOpen("GameOverPage"));
    harness->Seconds(2.2);
    Back();
    harness->Seconds(2.4);
    EXPECT_FALSE(PageOpen("GameOverPage"));
    EXPECT_TRUE(Shown("playBtn")) << "the board is back";
    EXPECT_EQ(quits, 0);
}
