/*
 * Checks the rating page by tapping one way out per row and following its three effects: the stars
 * that light, the store address handed to the platform, and the rating sent to analytics. A
 * recording spawner stands in for the real process launch, so opening the store becomes a list of
 * arguments to compare. The game is restarted after each row, because the tap destroys the page.
 */
#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include "SidePagesFixture.h"
#include "engine/app/Platform.h"
#include "engine/core/Ref.h"
#include "engine/ui/Toggle.h"
#include "game/pages/RatePage.h"

class RatePageTest : public SidePagesFixture {
  protected:
    void TearDown() override {
        // The test's spawner holds a reference to a local vector, so it must be gone before
        // anything later can call it.
        engine::Platform::SetSpawner({});
        SidePagesFixture::TearDown();
    }
};

TEST_F(RatePageTest, OnlyFourOrFiveStarsOpenTheStoreAndEveryWayOutReportsTheRating) {
    struct Case {
        const char* tap;
        const char* reported;
        bool opensStore;
        int litStars;
    };
    const std::vector<Case> cases = {
        {"b3", "3", false, 3}, {"b4", "4", true, 4}, {"b5", "5", true, 5}, {"closeBtn", "0", false, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tap);
        std::vector<std::vector<std::string>> opened;
        engine::Platform::SetSpawner([&opened](const std::vector<std::string>& argv) {
            opened.push_back(argv);
            return true;
        });
        Launch();
        RatePage* page = Push<RatePage>();
        ASSERT_NE(page, nullptr);
        ASSERT_EQ(analytics->Named("activity_start").size(), 1u);

        // A tap closes the page, whose objects go at the end of that frame: the stars are read
        // through their changes while they still exist, never through the page afterwards.
        std::array<bool, 5> on{};
        for (size_t i = 0; i < on.size(); ++i) {
            engine::ui::Toggle* star = page->toggles[i];
            ASSERT_NE(star, nullptr);
            // The starting value is read directly because the listener reports only changes. A
            // star that was already lit would otherwise go unnoticed.
            on[i] = star->isOn();
            star->onValueChanged.AddListener([&on, i](bool value) { on[i] = value; });
        }
        EXPECT_EQ(std::count(on.begin(), on.end(), true), 0);
        // This reference turns false once its object is destroyed, so it can be asked after the
        // close, when the raw pointer can't.
        engine::Ref<RatePage> pageRef(page);

        TapOrFail(std::string("Canvas/RatePage//") + c.tap);
        harness->Frames(1);
        EXPECT_EQ(std::count(on.begin(), on.end(), true), c.litStars);
        EXPECT_FALSE(pageRef) << "the page should be destroyed once closed";
        EXPECT_FALSE(IsOpen("RatePage"));

        if (c.opensStore) {
            ASSERT_EQ(opened.size(), 1u);
            EXPECT_EQ(opened[0][1], "market://details?id=" + std::string(engine::Platform::PackageId()));
        } else {
            EXPECT_TRUE(opened.empty());
        }
        const auto done = analytics->Named("activity_complete");
        ASSERT_EQ(done.size(), 1u);
        EXPECT_EQ(
            Leading(done[0].params, 2),
            nlohmann::ordered_json({{"activity_name", "praise"}, {"activity_param1", c.reported}}).dump());
        Restart();
        analytics->events.clear();
    }
}
