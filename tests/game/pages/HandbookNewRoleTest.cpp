// The new-fighter page over the real template: the fighter's numbers, the gains over the level below
// (none at level 1), its picture, the continue button, and the ids it cannot show.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "HandbookFixture.h"
#include "engine/core/Log.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "game/pages/NewRolePage.h"

class HandbookNewRole : public HandbookFixture {
  protected:
    NewRolePage* Open(const PageData& data) {
        // The pointer is only good until the page is popped, so the tests finish reading it before
        // they call PopPage.
        NewRolePage* page = UIManager::GetInstance().PushPage<NewRolePage>(data);
        game->Frames(1);
        return page;
    }
};

TEST_F(HandbookNewRole, ShowsTheFighterAndItsGainsOverTheLevelBelow) {
    struct Case {
        int id;
        const char* name;
        const char* life;
        const char* attack;
        bool gains;
        const char* lifeGain;
        const char* attackGain;
    };
    // The level below is found through lowerId, not by counting ids down: 105 rests on 103, while
    // 104 is the level above it. 101 has lowerId 0 and so shows no gains. 202 rests on 201: 160 -
    // 80 = 80 and 50 - 25 = 25.
    const std::vector<Case> cases = {
        {101, "Fighter 101", "100", "20", false, "", ""},
        // 105 is level 4 over 103: 2600 - 1000 = 1600 shows as 2K, 162.5 - 150 = 12.5.
        {105, "Fighter 105", "3K", "162.5", true, "+2K", "+12.5"},
        {202, "Fighter 202", "160", "50", true, "+80", "+25"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        engine::LogCapture quiet;  // no picture package here
        NewRolePage* page = Open({c.id});
        ASSERT_NE(page, nullptr);
        EXPECT_EQ(page->newRoleId, c.id);
        EXPECT_EQ(page->name->text(), c.name);
        EXPECT_EQ(page->lifeLabel->text(), c.life);
        EXPECT_EQ(page->attackLabel->text(), c.attack);
        EXPECT_EQ(page->lifeAdd->activeSelf(), c.gains);
        EXPECT_EQ(page->attackAdd->activeSelf(), c.gains);
        // At level 1 the gain labels are hidden, so their text is not part of what the page
        // promises.
        if (c.gains) {
            EXPECT_EQ(page->lifeAddLabel->text(), c.lifeGain);
            EXPECT_EQ(page->attackAddLabel->text(), c.attackGain);
        }
        UIManager::GetInstance().PopPage();
        game->Frames(1);
    }
}

TEST_F(HandbookNewRole, PictureIsShownAtOnceAndContinueCloses) {
    // The package has to be mounted before the page opens, since the picture is expected after a
    // single frame.
    MountPictures({"Icons/Role103.png"});
    NewRolePage* page = Open({103});
    ASSERT_NE(page, nullptr);
    ASSERT_TRUE(page->icon->overrideSprite()) << "the picture is loaded in the page's first frame";
    EXPECT_FLOAT_EQ(page->icon->color().a, 1.0f);

    ASSERT_TRUE(game->Tap("Canvas/NewRolePage/continueBtn@")) << game->LastFailure();
    game->Frames(1);
    EXPECT_EQ(PageCount(), 0);
    EXPECT_EQ(game->Find("Canvas/NewRolePage"), nullptr);
}

TEST_F(HandbookNewRole, AnIdItCannotShowIsLoggedAndLeavesThePageAsItIs) {
    struct Case {
        const char* what;
        PageData data;
        const char* logged;
    };
    // The last case has the right digits in the wrong type: a string is refused, not parsed, even
    // though fighter 101 exists.
    const std::vector<Case> cases = {
        {"unknown id", {999}, "no fighter with id 999"},
        {"no data", {}, "pushed without a fighter id"},
        {"not an int", {std::string("101")}, "is not a fighter id"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new capture for each case, so that a message from an earlier one can't satisfy the
        // check.
        engine::LogCapture log;
        NewRolePage* page = Open(c.data);
        ASSERT_NE(page, nullptr);
        EXPECT_TRUE(log.Contains(engine::LogLevel::Error, c.logged));
        EXPECT_EQ(page->name->text(), "");
        EXPECT_TRUE(page->lifeAdd->activeSelf()) << "the template's look is left alone";
        UIManager::GetInstance().PopPage();
        game->Frames(1);
    }
}
