/*
 * Checks the tips dialog in its one-button and two-button layouts. Open pushes the page and fills
 * in texts and callbacks, and the callbacks only raise counters in the fixture, so a test can tell
 * which one ran and how often.
 */
#include <string>
#include <vector>

#include "SidePagesFixture.h"
#include "engine/ui/RectTransform.h"
#include "game/data/TipsType.h"
#include "game/pages/TipsPage.h"

class TipsPageTest : public SidePagesFixture {
  protected:
    TipsPage* Open(TipsType type) {
        Launch();
        // Pushed directly and not through Push, which would run a frame before returning. InitTips
        // has to supply the texts and callbacks before the page's first frame.
        TipsPage* page = UIManager::GetInstance().PushPage<TipsPage>({type});
        if (page == nullptr) return nullptr;
        page->InitTips(
            "Leave?", "Your army waits for you.", "YES", [this] { ++okRuns; }, "NO",
            [this] { ++cancelRuns; });
        harness->Frames(1);
        return page;
    }
    int okRuns = 0;
    int cancelRuns = 0;
};

TEST_F(TipsPageTest, TheOkLayoutCentresOneButtonAndItsCallbackRunsOnce) {
    TipsPage* page = Open(TipsType::OK);
    ASSERT_NE(page, nullptr);
    EXPECT_FALSE(Active("Canvas/TipsPage//cancelBtn"));
    EXPECT_FLOAT_EQ(page->okBtn->GetComponent<engine::ui::RectTransform>()->anchoredPosition().x, 0.0f);
    EXPECT_EQ(harness->Text("Canvas/TipsPage//contentText"), "Your army waits for you.");
    EXPECT_EQ(harness->Text("Canvas/TipsPage//okText"), "YES");

    TapOrFail("Canvas/TipsPage//okBtn");
    EXPECT_EQ(okRuns, 1);
    // The stored callback is emptied by the first press, which is what makes the direct second
    // call below harmless while the page is still closing.
    EXPECT_FALSE(page->okCallBack);
    page->onOkBtnClicked();  // a second press during the scale-out
    EXPECT_EQ(okRuns, 1);
    harness->Seconds(0.3);
    EXPECT_FALSE(IsOpen("TipsPage"));
    EXPECT_EQ(cancelRuns, 0);
}

TEST_F(TipsPageTest, TheOkCancelLayoutShowsBothAndCancelRunsOnlyItsOwnCallback) {
    TipsPage* page = Open(TipsType::OK_Cancel);
    ASSERT_NE(page, nullptr);
    EXPECT_TRUE(Active("Canvas/TipsPage//cancelBtn"));
    // With two buttons the OK button moves right of centre to make room for Cancel.
    EXPECT_GT(page->okBtn->GetComponent<engine::ui::RectTransform>()->anchoredPosition().x, 0.0f);

    TapOrFail("Canvas/TipsPage//cancelBtn");
    harness->Frames(1);
    EXPECT_EQ(cancelRuns, 1);
    EXPECT_EQ(okRuns, 0);
    EXPECT_FALSE(IsOpen("TipsPage"));
}
