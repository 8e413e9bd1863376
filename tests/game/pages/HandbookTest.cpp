// The handbook over the real templates: which fighters it lists and in what order, which are locked for
// the levels reached, what a card shows, the tabs, closing, and the pictures that arrive later.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "HandbookFixture.h"
#include "engine/core/Log.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "game/pages/HandBookCell.h"
#include "game/pages/HandBookPage.h"

namespace {

// Returns the cells in child order, which is the order the list shows them in, so tests can
// compare it directly. Children without a HandBookCell are skipped.
std::vector<HandBookCell*> Cells(const engine::Ref<engine::ui::ScrollRect>& list) {
    std::vector<HandBookCell*> cells;
    for (engine::GameObject* child : list->content->gameObject()->Children())
        if (auto* cell = child->GetComponent<HandBookCell>()) cells.push_back(cell);
    return cells;
}

std::vector<int32_t> Ids(const std::vector<HandBookCell*>& cells) {
    std::vector<int32_t> ids;
    for (HandBookCell* cell : cells) ids.push_back(cell->rd->ID);
    return ids;
}

// Both faces are checked, here and in IsUnlocked. A card showing both or neither is therefore
// neither locked nor unlocked, and a test can tell that broken state from a proper one.
bool IsLocked(const HandBookCell& cell) {
    return cell.locked->activeSelf() && !cell.unlocked->activeSelf();
}
bool IsUnlocked(const HandBookCell& cell) {
    return !cell.locked->activeSelf() && cell.unlocked->activeSelf();
}

// A missing path gives back a marker text, so the comparison fails and names the path instead of
// crashing on a null part. A part that is found must carry a Text.
std::string LabelOf(engine::GameObject& root, const char* path) {
    engine::GameObject* part = root.FindByPath(path);
    return part != nullptr ? part->GetComponent<engine::ui::Text>()->text()
                           : "<missing " + std::string(path) + ">";
}

}  // namespace

class Handbook : public HandbookFixture {
  protected:
    // Tests that depend on the levels reached call SetMaxLevels before this. The capture ends on
    // return, so messages logged later are no longer held back.
    HandBookPage* Open() {
        engine::LogCapture quiet;  // the pictures of the table are not in any package here
        HandBookPage* page = UIManager::GetInstance().PushPage<HandBookPage>();
        game->Frames(2);
        return page;
    }
};

TEST_F(Handbook, ListsCardRowsOfEachLineByLevel) {
    HandBookPage* page = Open();
    ASSERT_NE(page, nullptr);
    // 150 is not a card, 301 is of neither line; 105 (level 4) comes before 104 (level 5).
    EXPECT_EQ(Ids(Cells(page->shortSV)), (std::vector<int32_t>{101, 102, 103, 105, 104}));
    // The ranged list is complete although its tab has not been shown yet: the cells exist from
    // the start, and only their contents wait for the tab.
    EXPECT_EQ(Ids(Cells(page->longSV)), (std::vector<int32_t>{201, 202, 203}));
    EXPECT_FALSE(page->item->activeSelf()) << "the cell template itself stays hidden";
}

TEST_F(Handbook, LocksLevelsAboveTheHighestReachedInEachLine) {
    struct Case {
        int32_t shortMax, longMax;
        std::vector<int32_t> unlocked;
    };
    // Each line is held to its own limit, and by level rather than by id. With a melee limit of 3,
    // fighters 105 (level 4) and 104 (level 5) stay locked, and a ranged limit of 1 leaves only
    // 201 open.
    const std::vector<Case> cases = {
        {3, 1, {101, 102, 103, 201}},
        {1, 3, {101, 201, 202, 203}},
        {5, 2, {101, 102, 103, 105, 104, 201, 202}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("shortMaxLevel " + std::to_string(c.shortMax) + ", longMaxLevel " +
                     std::to_string(c.longMax));
        SetMaxLevels(c.shortMax, c.longMax);
        HandBookPage* page = Open();
        ASSERT_NE(page, nullptr);
        // The ranged cells fill when their tab is first shown.
        ASSERT_TRUE(game->Tap("Canvas/HandBookPage/panel/tabs/longToggle@")) << game->LastFailure();
        game->Frames(1);
        std::vector<HandBookCell*> cells = Cells(page->shortSV);
        // Melee cells come first and ranged ones after, matching the order in which the expected
        // ids are written.
        for (HandBookCell* cell : Cells(page->longSV)) cells.push_back(cell);
        std::vector<int32_t> unlocked;
        for (HandBookCell* cell : cells) {
            if (IsUnlocked(*cell))
                unlocked.push_back(cell->rd->ID);
            else
                EXPECT_TRUE(IsLocked(*cell)) << cell->rd->ID << " shows both faces";
        }
        EXPECT_EQ(unlocked, c.unlocked);
        // The next case needs a newly filled page, so this one is closed and given a frame to go
        // away.
        UIManager::GetInstance().PopPage();
        game->Frames(1);
    }
}

TEST_F(Handbook, CardShowsLocalizedNameAndShortNumbers) {
    // Level 5 unlocks the whole melee line, so the cards checked below all show their unlocked
    // face.
    SetMaxLevels(5, 1);
    HandBookPage* page = Open();
    ASSERT_NE(page, nullptr);
    std::vector<HandBookCell*> cells = Cells(page->shortSV);
    // The indices below reach up to 4, so a shorter list has to stop the test here.
    ASSERT_EQ(cells.size(), 5u);
    struct Expect {
        std::size_t index;
        const char* name;
        const char* life;
        const char* attack;
        const char* level;
    };
    // 12500 / 1000 rounds half to even: 12K; 2600 gives 3K; values below 1000 stay as they are.
    const std::vector<Expect> expected = {
        {0, "Fighter 101", "100", "20", "Lv.1"},
        {3, "Fighter 105", "3K", "162.5", "Lv.4"},
        {4, "Fighter 104", "12K", "300", "Lv.5"},
    };
    for (const Expect& e : expected) {
        SCOPED_TRACE(e.name);
        engine::GameObject& root = *cells[e.index]->gameObject();
        EXPECT_EQ(LabelOf(root, "unlocked/name"), e.name);
        EXPECT_EQ(LabelOf(root, "unlocked/lifeImage/life"), e.life);
        EXPECT_EQ(LabelOf(root, "unlocked/attackImage/attack"), e.attack);
        EXPECT_EQ(LabelOf(root, "level/text"), e.level);
    }
}

TEST_F(Handbook, OpensOnMeleeAndTabsSwitchTheSameCells) {
    HandBookPage* page = Open();
    ASSERT_NE(page, nullptr);
    EXPECT_TRUE(page->isShort);
    EXPECT_TRUE(page->shortSV->gameObject()->activeSelf());
    EXPECT_FALSE(page->longSV->gameObject()->activeSelf());
    const std::vector<HandBookCell*> shortCells = Cells(page->shortSV);
    const std::vector<HandBookCell*> longCells = Cells(page->longSV);
    // The raw pointers above compare only addresses, which a rebuilt list could happen to reuse.
    // The references are kept so that the end of the test can also check that the first melee
    // cells still exist.
    const std::vector<engine::Ref<HandBookCell>> kept(shortCells.begin(), shortCells.end());

    ASSERT_TRUE(game->Tap("Canvas/HandBookPage/panel/tabs/longToggle@")) << game->LastFailure();
    game->Frames(1);
    EXPECT_FALSE(page->isShort);
    EXPECT_FALSE(page->shortSV->gameObject()->activeSelf());
    EXPECT_TRUE(page->longSV->gameObject()->activeSelf());
    // Each tab has two separate faces, so both have to be switched on both tabs. Checking all four
    // catches a tab that shows its two faces at once.
    EXPECT_TRUE(page->longSelected->activeSelf());
    EXPECT_FALSE(page->longUnselected->activeSelf());
    EXPECT_FALSE(page->shortSelected->activeSelf());
    EXPECT_TRUE(page->shortUnselected->activeSelf());

    ASSERT_TRUE(game->Tap("Canvas/HandBookPage/panel/tabs/shortToggle@")) << game->LastFailure();
    game->Frames(1);
    EXPECT_TRUE(page->isShort);
    EXPECT_TRUE(page->shortSV->gameObject()->activeSelf());
    EXPECT_FALSE(page->longSV->gameObject()->activeSelf());
    EXPECT_TRUE(page->shortSelected->activeSelf());
    EXPECT_FALSE(page->longSelected->activeSelf());
    // The same pointers in the same order mean that the cells were only hidden and shown again,
    // not created anew.
    EXPECT_EQ(Cells(page->shortSV), shortCells) << "switching tabs rebuilt the melee list";
    EXPECT_EQ(Cells(page->longSV), longCells) << "switching tabs rebuilt the ranged list";
    for (const auto& cell : kept) EXPECT_TRUE(cell);
}

TEST_F(Handbook, ReportsItsOpeningAndClosesWithTheCloseButton) {
    HandBookPage* page = Open();
    ASSERT_NE(page, nullptr);
    const auto opened = analytics->Named("ui_open");
    ASSERT_EQ(opened.size(), 1u);
    // The lookup falls back to an empty string when the key is absent, so a missing name fails the
    // comparison instead of throwing.
    EXPECT_EQ(opened[0].params.value("ui_name", ""), "list");
    EXPECT_EQ(PageCount(), 1);

    ASSERT_TRUE(game->Tap("Canvas/HandBookPage/panel/closeBtn@")) << game->LastFailure();
    game->Frames(1);
    // PageCount gives -1 for a scene it doesn't know, so 0 means that the scene is still
    // registered and its page list is empty.
    EXPECT_EQ(PageCount(), 0);
    EXPECT_EQ(game->Find("Canvas/HandBookPage"), nullptr);
}

TEST_F(Handbook, PicturesArriveLaterAndAMissingOneLeavesTheCardClean) {
    // With a melee limit of 1, fighter 101 is unlocked and 102 is locked, yet both pictures of 101
    // are expected to load, whichever face is showing.
    SetMaxLevels(1, 1);
    // Only fighter 101 has its two pictures in the package.
    MountPictures({"Icons/Role101.png", "Icons/Role101_off.png"});
    engine::LogCapture log;
    // Pushed directly rather than through Open, whose own capture would be in place while the
    // first pictures are requested. The message about the missing one has to reach the log of this
    // test.
    HandBookPage* page = UIManager::GetInstance().PushPage<HandBookPage>();
    ASSERT_NE(page, nullptr);
    game->Frames(2);
    const std::vector<HandBookCell*> cells = Cells(page->shortSV);
    ASSERT_GE(cells.size(), 2u);
    HandBookCell& withPictures = *cells[0];
    HandBookCell& without = *cells[1];
    // Background loads finish in some later frame; give them a bounded number of frames.
    for (int frame = 0;
         frame < 200 && !(withPictures.icon->overrideSprite() && withPictures.lockIcon->overrideSprite());
         ++frame)
        game->Frames(1);
    // The loop also ends after 200 frames without success, so these checks tell a finished load
    // from a timeout.
    ASSERT_TRUE(withPictures.icon->overrideSprite());
    ASSERT_TRUE(withPictures.lockIcon->overrideSprite());
    // MountPictures writes a 4x4 image by default, so a width of 4 shows that the sprite came from
    // the package.
    EXPECT_EQ(withPictures.icon->overrideSprite()->width(), 4);
    EXPECT_FLOAT_EQ(withPictures.icon->color().a, 1.0f);
    EXPECT_FLOAT_EQ(withPictures.lockIcon->color().a, 1.0f);

    EXPECT_FALSE(without.icon->overrideSprite());
    EXPECT_FLOAT_EQ(without.icon->color().a, 0.0f) << "a card without its picture draws an empty white box";
    // The missing picture is reported by its path, while the card itself just hides the image with
    // zero alpha.
    EXPECT_TRUE(log.Contains("Icons/Role102.png"));
}
