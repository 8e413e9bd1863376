// Draws the real game through the GL back end in offscreen windows and checks what a player sees around
// the result page: the top bar back on the screen after a win that changes the scenery, the developer
// panel wholly on the screen when opened, the result page's medal, wheel labels and thanks button whole
// in portrait and landscape, and no empty band under the side pages' titles. Each case leaves a PNG
// under /tmp for a person to look at.
#include <gtest/gtest.h>

#include <any>
#include <array>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "FlowFixture.h"
#include "engine/app/Platform.h"
#include "engine/render/Image.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "engine/ui/UiSystem.h"
#include "game/framework/Util.h"
#include "game/pages/GameOverPage.h"
#include "game/pages/RatePage.h"
#include "game/pages/SettingPage.h"
#include "harness/OffscreenGl.h"

namespace {

struct PixelRect {
    int x0, y0, x1, y1;  // bottom-up window pixels, half-open
};

PixelRect RectOf(engine::GameObject& object) {
    engine::ui::UiSystem::UpdateLayout();  // headless frames lay out only when drawn or tapped
    auto corners = object.GetComponent<engine::ui::RectTransform>()->GetWorldCorners();
    return {static_cast<int>(std::floor(corners[0].x)), static_cast<int>(std::floor(corners[0].y)),
            static_cast<int>(std::ceil(corners[2].x)), static_cast<int>(std::ceil(corners[2].y))};
}

bool Inside(const PixelRect& r, int width, int height) {
    return r.x0 >= 0 && r.y0 >= 0 && r.x1 <= width && r.y1 <= height;
}

template <class Test>
int Count(const engine::render::Image& image, const PixelRect& r, Test test) {
    int count = 0;
    for (int y = std::max(r.y0, 0); y < std::min(r.y1, image.height); ++y)
        for (int x = std::max(r.x0, 0); x < std::min(r.x1, image.width); ++x)
            if (test(image.At(x, image.height - 1 - y))) ++count;
    return count;
}

int Differing(const engine::render::Image& a, const engine::render::Image& b, const PixelRect& r) {
    int count = 0;
    for (int y = std::max(r.y0, 0); y < std::min(r.y1, a.height); ++y)
        for (int x = std::max(r.x0, 0); x < std::min(r.x1, a.width); ++x) {
            glm::ivec4 p = a.At(x, a.height - 1 - y);
            glm::ivec4 q = b.At(x, b.height - 1 - y);
            if (std::abs(p.r - q.r) + std::abs(p.g - q.g) + std::abs(p.b - q.b) > 60) ++count;
        }
    return count;
}

bool IsWhite(glm::u8vec4 p) {
    return p.r > 220 && p.g > 220 && p.b > 220;
}

std::string SizeName(glm::ivec2 size) {
    return std::to_string(size.x) + "x" + std::to_string(size.y);
}

}  // namespace

class ResultRenderCheck : public FlowFixture {
  protected:
    void TearDown() override {
        engine::Platform::SetFlags(false, false);
        FlowFixture::TearDown();
    }
    // A window of `size` that the game lays its canvas out for; false (and the test skips) without GL.
    bool OpenWindow(glm::ivec2 size) {
        gl = std::make_unique<harness::OffscreenGl>();
        if (!gl->Open(size.x, size.y)) return false;
        harness->host().SetScreenSize(size);
        engine::ui::UiSystem::SetScreenSize(engine::Vector2(size));  // headless frames lay out at this size
        screen = size;
        return true;
    }
    // The main page, laid out for the window (a restart lays out at the default size until told).
    void OpenBoardInWindow() {
        OpenBoard();
        engine::ui::UiSystem::SetScreenSize(engine::Vector2(screen));
        harness->Frames(1);
    }
    engine::render::Image Shoot(const std::string& file) {
        engine::render::Image frame;
        EXPECT_TRUE(gl->Shoot(frame, file));
        return frame;
    }
    float CanvasScale() const {
        return harness->Find("Canvas")->GetComponent<engine::ui::Canvas>()->scaleFactor();
    }

    // A returning player's record; the rating prompt was already seen, so nothing covers the result page.
    void SaveRecord(const std::string& userDataJson) {
        FlowFixture::SaveRecord(userDataJson);
        engine::StoredSettings::SetInt(Util::kRateSeeKey, 1);
        engine::StoredSettings::Save();
    }

    std::unique_ptr<harness::OffscreenGl> gl;
    glm::ivec2 screen{540, 960};
};

TEST_F(ResultRenderCheck, AWinThatChangesTheSceneryBringsTheTopBarBackOnTheScreen) {
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    // Stage 3 (scenery 3) against a board of level-8 fighters: a sure win, and stage 4 uses scenery 1.
    SaveRecord(R"({"gold":50,"currentStage":3,"actorDict":{"11":108,"12":108,"13":108,"14":108,"15":108}})");
    if (!OpenWindow({540, 960})) GTEST_SKIP() << "no GL in this environment: " << gl->error();
    OpenBoardInWindow();
    ASSERT_TRUE(harness->Tap("Canvas/ShowInfoPage//playBtn")) << harness->LastFailure();
    for (int i = 0; i < 60 * 90 && !PageOpen("GameOverPage"); ++i) harness->Frames(1);
    ASSERT_TRUE(PageOpen("GameOverPage")) << "the battle never ended";
    ASSERT_EQ(Ud().currentStage, 4) << "the battle was not won";
    harness->Seconds(2.2);
    ASSERT_TRUE(harness->Tap("Canvas/GameOverPage//thankBtn")) << harness->LastFailure();
    harness->Seconds(0.8 + 6.967 + 0.7);  // closed, the new scenery played, the layout back and settled

    engine::GameObject* topBar = harness->Find("Canvas/ShowInfoPage//topBar");
    ASSERT_NE(topBar, nullptr);
    EXPECT_FLOAT_EQ(topBar->GetComponent<engine::ui::RectTransform>()->anchoredPosition().y, 0.0f);
    EXPECT_TRUE(Shown("goldbg"));
    engine::render::Image frame = Shoot("/tmp/topbar_after_scene_change.png");
    // Where the stage ribbon sits: the top 130 canvas units of the screen, 400 units across its middle.
    const float s = CanvasScale();
    const PixelRect ribbonArea{static_cast<int>(screen.x / 2 - 200 * s), static_cast<int>(screen.y - 130 * s),
                               static_cast<int>(screen.x / 2 + 200 * s), screen.y};
    const int red =
        Count(frame, ribbonArea, [](glm::u8vec4 p) { return p.r > 200 && p.g < 120 && p.b < 130; });
    EXPECT_GT(red, (ribbonArea.x1 - ribbonArea.x0) * (ribbonArea.y1 - ribbonArea.y0) / 3)
        << "the stage ribbon is not on the screen";
    // The gold label is on the screen and drawn.
    PixelRect gold = RectOf(*harness->Find("Canvas/ShowInfoPage//goldLabel"));
    EXPECT_TRUE(Inside(gold, screen.x, screen.y));
    EXPECT_GT(Count(frame, gold, [](glm::u8vec4 p) { return p.r > 220 && p.g > 200; }), 30);
}

TEST_F(ResultRenderCheck, TheOpenedDeveloperPanelIsWhollyOnTheScreenAndTuckedAwayKeepsItsHandle) {
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    for (glm::ivec2 size : {glm::ivec2{540, 960}, glm::ivec2{800, 600}, glm::ivec2{1080, 1920},
                            glm::ivec2{480, 1040}, glm::ivec2{768, 1024}}) {
        SCOPED_TRACE(SizeName(size));
        SaveRecord(R"({"gold":50,"currentStage":3,"actorDict":{}})");
        engine::Platform::SetFlags(true, false);
        if (!OpenWindow(size)) GTEST_SKIP() << "no GL in this environment: " << gl->error();
        OpenBoardInWindow();
        engine::GameObject* panel = harness->Find("Canvas/ShowInfoPage//GMBtn");
        engine::GameObject* handle = harness->Find("Canvas/ShowInfoPage//debugBtn");
        engine::GameObject* close = harness->Find("Canvas/ShowInfoPage//closeGMBtn");
        ASSERT_TRUE(panel != nullptr && handle != nullptr && close != nullptr);
        ASSERT_TRUE(panel->activeInHierarchy()) << "a development build shows the panel";
        EXPECT_TRUE(Inside(RectOf(*handle), size.x, size.y)) << "the tucked panel's handle is reachable";

        ASSERT_TRUE(harness->Tap("Canvas/ShowInfoPage//debugBtn")) << harness->LastFailure();
        harness->Seconds(1.1);
        EXPECT_TRUE(Inside(RectOf(*panel), size.x, size.y));
        EXPECT_TRUE(Inside(RectOf(*handle), size.x, size.y));
        engine::render::Image frame = Shoot("/tmp/developer_panel_" + SizeName(size) + ".png");
        const PixelRect closeRect = RectOf(*close);
        const int closeArea = (closeRect.x1 - closeRect.x0) * (closeRect.y1 - closeRect.y0);
        EXPECT_GT(Count(frame, closeRect, [](glm::u8vec4 p) { return p.r > 170 && p.g < 80 && p.b < 80; }),
                  closeArea / 3)
            << "the close button is not drawn on the screen";

        ASSERT_TRUE(harness->Tap("Canvas/ShowInfoPage//debugBtn")) << harness->LastFailure();
        harness->Seconds(1.1);
        EXPECT_TRUE(Inside(RectOf(*handle), size.x, size.y)) << "the handle brings the panel back";
        EXPECT_LT(RectOf(*panel).x1, size.x / 4) << "tucked away at the left edge";
        Restart();
    }
}

TEST_F(ResultRenderCheck, TheResultPageShowsItsMedalWheelLabelsAndThanksButtonWhole) {
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    for (glm::ivec2 size : {glm::ivec2{540, 960}, glm::ivec2{800, 600}, glm::ivec2{768, 1024}}) {
        SCOPED_TRACE(SizeName(size));
        SaveRecord(R"({"gold":50,"currentStage":6,"stageIndex":0,"actorDict":{}})");
        if (!OpenWindow(size)) GTEST_SKIP() << "no GL in this environment: " << gl->error();
        OpenBoardInWindow();
        UIManager::GetInstance().PushPage<GameOverPage>(PageData{std::any(true), std::any(1.0f)});
        harness->Seconds(2.2);  // the thanks button shows
        auto* page = harness->Find("Canvas/GameOverPage")->GetComponent<GameOverPage>();
        ASSERT_NE(page, nullptr);

        // The medal says nothing it cannot know and sits wholly on the screen.
        engine::GameObject* medal = harness->Find("Canvas/GameOverPage//victoryIcon");
        ASSERT_NE(medal, nullptr);
        const auto* medalText = medal->GetComponentInChildren<engine::ui::Text>(true);
        ASSERT_NE(medalText, nullptr);
        EXPECT_EQ(medalText->text().find("1st"), std::string::npos);
        EXPECT_TRUE(Inside(RectOf(*medal), size.x, size.y));

        // The pointer stopped on the top sector, then turned half a turn away: the top label looks the same.
        page->tween.Kill(false);
        page->pointer->transform().SetLocalEulerAngles({0.0f, 0.0f, 0.0f});
        harness->Frames(1);
        engine::render::Image onTop = Shoot("/tmp/result_page_" + SizeName(size) + ".png");
        page->pointer->transform().SetLocalEulerAngles({0.0f, 0.0f, 180.0f});
        harness->Frames(1);
        engine::render::Image away = Shoot("");
        const PixelRect label = RectOf(*harness->Find("Canvas/GameOverPage//blue/x0"));
        EXPECT_GT(Count(onTop, label, IsWhite), 20) << "the multiplier under the pointer is drawn";
        EXPECT_LT(Differing(onTop, away, label), (label.x1 - label.x0) * (label.y1 - label.y0) / 20)
            << "the pointer covers the multiplier it stopped on";

        const PixelRect medalRect = RectOf(*medal);
        const int medalArea = (medalRect.x1 - medalRect.x0) * (medalRect.y1 - medalRect.y0);
        EXPECT_GT(Count(onTop, medalRect, [](glm::u8vec4 p) { return p.r > 220 && p.g > 170 && p.b < 90; }),
                  medalArea / 3);

        // "NO, THANKS" stays on one line inside its button: nothing white just below or above it.
        engine::GameObject* thanks = harness->Find("Canvas/GameOverPage//thankBtn");
        ASSERT_TRUE(thanks != nullptr && thanks->activeInHierarchy());
        const PixelRect button = RectOf(*thanks);
        const int h = button.y1 - button.y0;
        EXPECT_GT(Count(onTop, button, IsWhite), 50);
        EXPECT_EQ(Count(onTop, {button.x0, button.y0 - h, button.x1, button.y0}, IsWhite), 0);
        EXPECT_EQ(Count(onTop, {button.x0, button.y1, button.x1, button.y1 + h / 2}, IsWhite), 0);
        int top = -1;
        int bottom = -1;
        for (int y = button.y0; y < button.y1; ++y)
            if (Count(onTop, {button.x0, y, button.x1, y + 1}, IsWhite) > 0) {
                if (bottom < 0) bottom = y;
                top = y;
            }
        EXPECT_LT(top - bottom + 1, h * 6 / 10) << "the label takes more than one line";
        Restart();
    }
}

TEST_F(ResultRenderCheck, TheSidePagesHaveNoEmptyBandUnderTheirTitles) {
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    struct Case {
        const char* page;
        std::function<void()> push;
    };
    const std::vector<Case> cases{
        {"SettingPage", [] { UIManager::GetInstance().PushPage<SettingPage>(); }},
        {"RatePage", [] { UIManager::GetInstance().PushPage<RatePage>(); }},
        {"OffLinePage", [] { UIManager::GetInstance().PushPage<OffLinePage>({int32_t{3}}); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.page);
        SaveRecord(R"({"gold":50,"currentStage":3,"actorDict":{}})");
        if (!OpenWindow({540, 960})) GTEST_SKIP() << "no GL in this environment: " << gl->error();
        OpenBoardInWindow();
        c.push();
        harness->Seconds(0.5);
        engine::render::Image frame = Shoot(std::string("/tmp/band_") + c.page + ".png");
        engine::GameObject* ribbon = harness->Find(std::string("Canvas/") + c.page + "//ribbon");
        ASSERT_NE(ribbon, nullptr);
        // A strip from 10 to 60 canvas units under the ribbon, across the middle of the page.
        const PixelRect r = RectOf(*ribbon);
        const float s = CanvasScale();
        const int width = r.x1 - r.x0;
        const PixelRect strip{r.x0 + width / 5, static_cast<int>(r.y0 - 60 * s), r.x1 - width / 5,
                              static_cast<int>(r.y0 - 10 * s)};
        const int band = Count(frame, strip, [](glm::u8vec4 p) {
            return p.r > 240 && p.g > 218 && p.g < 238 && p.b > 160 && p.b < 195;
        });
        EXPECT_LT(band, (strip.x1 - strip.x0) * (strip.y1 - strip.y0) / 10);
        Restart();
    }
}
