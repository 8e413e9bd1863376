/*
 * Checks that the placeholder banner returns to the top of its canvas after a later page has been
 * added above it.
 */
#include "SidePagesFixture.h"
#include "engine/app/Platform.h"
#include "game/pages/CheckNetWorkPage.h"
#include "game/pages/FakeBanner.h"

class FakeBannerTest : public SidePagesFixture {};

TEST_F(FakeBannerTest, ThePlaceholderStaysOnTopOfItsCanvasInDevelopmentBuilds) {
    engine::Platform::SetFlags(true, false);
    Launch();
    engine::GameObject* canvas = UIManager::GetInstance().GetCanvas();
    ASSERT_NE(canvas, nullptr);
    engine::GameObject* banner = engine::GameObject::Create("banner", canvas);
    banner->AddComponent<FakeBanner>();
    ASSERT_NE(Push<CheckNetWorkPage>(), nullptr);  // a page opened after the banner
    harness->Frames(1);
    // Sibling indices start at 0, so the last child, drawn on top, has index count - 1.
    EXPECT_EQ(banner->SiblingIndex(), canvas->childCount() - 1);
}
