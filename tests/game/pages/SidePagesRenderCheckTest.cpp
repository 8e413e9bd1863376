// Draws the offline earnings page and the settings page of the real game through the GL back end in an
// offscreen window, writes /tmp/offline_page.png and /tmp/setting_page.png for a person to look at, and
// checks that the page's coloured parts (gold label, green video button, green switch tracks) are on
// screen where the page placed them.
#include <cstdlib>
#include <string>

#include "SidePagesFixture.h"
#include "engine/render/Image.h"
#include "engine/ui/RectTransform.h"
#include "game/pages/OffLinePage.h"
#include "game/pages/SettingPage.h"
#include "harness/OffscreenGl.h"

namespace {

// Pixels inside the object's screen rect that pass `test`.
template <class Test>
int CountPixels(const engine::render::Image& image, engine::GameObject& object, Test test) {
    auto corners = object.GetComponent<engine::ui::RectTransform>()->GetWorldCorners();
    int count = 0;
    for (int y = static_cast<int>(corners[0].y); y < static_cast<int>(corners[2].y); ++y)
        for (int x = static_cast<int>(corners[0].x); x < static_cast<int>(corners[2].x); ++x) {
            if (x < 0 || y < 0 || x >= image.width || y >= image.height) continue;
            if (test(image.At(x, image.height - 1 - y))) ++count;
        }
    return count;
}

bool IsGreen(glm::u8vec4 p) {
    return p.g > 150 && p.r < 120 && p.b < 120;
}
bool IsGold(glm::u8vec4 p) {
    return p.r > 200 && p.g > 120 && p.b < 90;
}

}  // namespace

class SidePagesRenderCheck : public SidePagesFixture {
  protected:
    void SetUp() override {
        SidePagesFixture::SetUp();
        if (!gl.Open()) GTEST_SKIP() << "no GL in this environment: " << gl.error();
    }
    engine::render::Image Shoot(const std::string& file) {
        engine::render::Image frame;
        EXPECT_TRUE(gl.Shoot(frame, file));
        return frame;
    }

    harness::OffscreenGl gl;
};

TEST_F(SidePagesRenderCheck, TheOfflinePageShowsTheGoldAmountAndAGreenVideoButton) {
    Launch();
    DataManager::GetInstance().ud.currentStage = 7;
    ASSERT_NE(Push<OffLinePage>({int32_t{4}}), nullptr);
    harness->Seconds(0.3);
    engine::render::Image frame = Shoot("/tmp/offline_page.png");
    EXPECT_GT(CountPixels(frame, *harness->Find("Canvas/OffLinePage//goldCount"), IsGold), 200);
    EXPECT_GT(CountPixels(frame, *harness->Find("Canvas/OffLinePage//adBtn"), IsGreen), 2000);
}

TEST_F(SidePagesRenderCheck, TheSettingsPageLightsOnlyTheTracksOfTheSwitchesThatAreOn) {
    Launch();
    DataManager::SetSettingByType(2, 0);
    ASSERT_NE(Push<SettingPage>(), nullptr);
    harness->Seconds(0.3);
    engine::render::Image frame = Shoot("/tmp/setting_page.png");
    EXPECT_GT(CountPixels(frame, *harness->Find("Canvas/SettingPage//musicToggle"), IsGreen), 300);
    EXPECT_LT(CountPixels(frame, *harness->Find("Canvas/SettingPage//vibrateToggle"), IsGreen), 20);
}
