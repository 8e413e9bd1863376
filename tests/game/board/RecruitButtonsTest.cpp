// Which recruit buttons show for a given purse, prices and super offer, decided without a scene.
#include <gtest/gtest.h>

#include <string>

#include "game/board/ShowInfoPage.h"

namespace {

// The one button a kind shows: 'g' gold, 'a' ad, 's' the super offer's ad.
char ButtonOf(bool gold, bool ad, bool superAd) {
    const int count = int(gold) + int(ad) + int(superAd);
    if (count != 1) return '?';
    return gold ? 'g' : ad ? 'a' : 's';
}

}  // namespace

TEST(RecruitButtons, EachKindShowsExactlyTheButtonItsPurseAndOfferCallFor) {
    struct Case {
        const char* what;
        ShowInfoPage::RecruitState state;  // gold, short price, long price, cooling, standing offer
        int draw;                          // what the random draw answers when asked
        char shortButton;
        char longButton;
        const char* offerAfter;
        bool offerNew;
        bool drawAsked;
    };
    const Case cases[] = {
        {"both affordable", {100, 10, 20, false, ""}, 0, 'g', 'g', "", true, false},
        {"a price equal to the gold is too dear", {20, 20, 20, true, ""}, 0, 'a', 'a', "", false, false},
        {"only long too dear: its offer", {50, 10, 80, false, ""}, 0, 'g', 's', "long", true, false},
        {"only short too dear: its offer", {50, 80, 10, false, ""}, 1, 's', 'g', "short", true, false},
        {"both too dear, draw 1: long", {5, 10, 20, false, ""}, 1, 'a', 's', "long", true, true},
        {"both too dear, draw 0: short", {5, 10, 20, false, ""}, 0, 's', 'a', "short", true, true},
        {"cooling drops the offer", {5, 10, 20, true, "long"}, 1, 'a', 'a', "", false, false},
        {"a standing offer stays", {5, 10, 20, false, "short"}, 1, 's', 'a', "short", false, false},
        {"offer for an affordable kind", {50, 10, 80, false, "short"}, 0, 'g', 'a', "short", false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        bool asked = false;
        const ShowInfoPage::RecruitButtons got = ShowInfoPage::DecideRecruitButtons(c.state, [&] {
            asked = true;
            return c.draw;
        });
        EXPECT_EQ(ButtonOf(got.shortGold, got.shortAd, got.shortSuperAd), c.shortButton);
        EXPECT_EQ(ButtonOf(got.longGold, got.longAd, got.longSuperAd), c.longButton);
        EXPECT_EQ(got.superOfferKind, std::string(c.offerAfter));
        EXPECT_EQ(got.offerNew, c.offerNew);
        EXPECT_EQ(asked, c.drawAsked);
    }
}
