// Draws the handbook and the new-fighter page through the GL back end in an offscreen window, writes
// /tmp/handbook.png and /tmp/newrole.png for a person to look at, and checks the faces that must read at
// a glance: reached cards bright, locked ones dark, the gains green.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

#include "HandbookFixture.h"
#include "engine/core/Log.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "game/pages/HandBookCell.h"
#include "game/pages/HandBookPage.h"
#include "game/pages/NewRolePage.h"
#include "harness/OffscreenGl.h"

namespace {

// A stand-in fighter picture: a figure (head and body) on a transparent ground.
engine::render::Image FigurePicture() {
    engine::render::Image image(64, 64, glm::u8vec4(0, 0, 0, 0));
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x) {
            const float head = std::hypot(x - 32.0f, y - 18.0f);
            const float body = std::hypot((x - 32.0f) * 0.8f, y - 52.0f);
            if (head < 11.0f) image.Set(x, y, glm::u8vec4(250, 205, 160, 255));
            if (body < 20.0f && y > 32) image.Set(x, y, glm::u8vec4(60, 110, 220, 255));
        }
    return image;
}

struct Shade {
    double brightness = 0;  // mean of r, g, b over the rect, 0..255
    int green = 0;          // pixels clearly green
};

Shade ShadeOf(const engine::render::Image& frame, engine::GameObject& object) {
    auto corners = object.GetComponent<engine::ui::RectTransform>()->GetWorldCorners();
    Shade shade;
    long count = 0;
    for (int y = static_cast<int>(corners[0].y); y < static_cast<int>(corners[2].y); ++y)
        for (int x = static_cast<int>(corners[0].x); x < static_cast<int>(corners[2].x); ++x) {
            if (x < 0 || y < 0 || x >= frame.width || y >= frame.height) continue;
            glm::u8vec4 p = frame.At(x, frame.height - 1 - y);
            shade.brightness += (p.r + p.g + p.b) / 3.0;
            if (p.g > 120 && p.g > p.r + 40 && p.g > p.b + 40) ++shade.green;
            ++count;
        }
    if (count > 0) shade.brightness /= static_cast<double>(count);
    return shade;
}

class HandbookRenderCheck : public HandbookFixture {
  protected:
    void SetUp() override {
        HandbookFixture::SetUp();
        if (!gl.Open()) GTEST_SKIP() << "no GL in this environment: " << gl.error();
    }
    engine::render::Image Shoot(const std::string& file) {
        engine::render::Image frame;
        EXPECT_TRUE(gl.Shoot(frame, file));
        return frame;
    }

    harness::OffscreenGl gl;
};

TEST_F(HandbookRenderCheck, ReachedCardsAreBrightAndLockedOnesDark) {
    engine::LogCapture quiet;
    SetMaxLevels(3, 1);
    // Fighter 102 has no pictures: its card must still look finished.
    MountPictures(
        {"Icons/Role101.png", "Icons/Role103.png", "Icons/Role105_off.png", "Icons/Role104_off.png"},
        FigurePicture());
    HandBookPage* page = UIManager::GetInstance().PushPage<HandBookPage>();
    ASSERT_NE(page, nullptr);
    game->Frames(30);
    const engine::render::Image frame = Shoot("/tmp/handbook.png");

    std::vector<HandBookCell*> cells;
    for (engine::GameObject* child : page->shortSV->content->gameObject()->Children())
        if (auto* cell = child->GetComponent<HandBookCell>()) cells.push_back(cell);
    ASSERT_EQ(cells.size(), 5u);
    const Shade reached = ShadeOf(frame, *cells[1]->unlocked);
    const Shade locked = ShadeOf(frame, *cells[3]->locked);
    EXPECT_GT(reached.brightness, 170.0);
    EXPECT_LT(locked.brightness, 110.0);
}

TEST_F(HandbookRenderCheck, NewFighterGainsShowInGreen) {
    engine::LogCapture quiet;
    MountPictures({"Icons/Role105.png"}, FigurePicture());
    NewRolePage* page = UIManager::GetInstance().PushPage<NewRolePage>({105});
    ASSERT_NE(page, nullptr);
    game->Frames(5);
    const engine::render::Image frame = Shoot("/tmp/newrole.png");
    EXPECT_GT(ShadeOf(frame, *page->lifeAddLabel->gameObject()).green, 30);
    EXPECT_GT(ShadeOf(frame, *page->attackAddLabel->gameObject()).green, 30);
}

}  // namespace
