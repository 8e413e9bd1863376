/*
 * Drives UIManager::ShowToast through simulated time and checks what hangs under the canvas. Each
 * test shows one or more toasts, collects them again with LiveToasts and advances the game clock
 * to points just before and after a toast should change or vanish. Text, stacking order, lifetime
 * and fading are read from the Toast components themselves.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "UIManagerFixture.h"
#include "engine/core/Log.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/Text.h"
#include "game/data/DataManager.h"
#include "game/framework/Toast.h"

using engine::GameObject;

namespace {

// Toasts come from the shipped template, so these tests read the built-in folder of the build.
class UIManagerToastTest : public UIManagerFixture {
  protected:
    void SetUp() override {
        UIManagerFixture::SetUp();
        engine::Assets::SetBuiltinRoot(std::filesystem::path(MUSTER_BUILD_DIR) / "builtin");
    }
    // Returns toasts in sibling order, so the earlier one comes first. Children already marked for
    // destruction are skipped, because they can still be listed under the canvas.
    std::vector<Toast*> LiveToasts() const {
        std::vector<Toast*> toasts;
        for (GameObject* child : canvas->Children())
            if (Toast* toast = child->GetComponent<Toast>(); toast != nullptr && !child->IsDestroyPending())
                toasts.push_back(toast);
        return toasts;
    }
};

TEST_F(UIManagerToastTest, AToastShowsItsTextOnTopAndGoesAfterItsTime) {
    ui().InitScene("StartScene");
    // Gives the toast a sibling to be placed above; on an otherwise empty canvas the index check
    // below would hold trivially.
    GameObject::Create("page", canvas);
    engine::LogCapture log;
    ui().ShowToast("coming soon", 2.0f);
    std::vector<Toast*> toasts = LiveToasts();
    ASSERT_EQ(toasts.size(), 1u);
    ASSERT_TRUE(toasts[0]->text);
    EXPECT_EQ(toasts[0]->text->text(), "coming soon");
    EXPECT_EQ(toasts[0]->gameObject()->SiblingIndex(), canvas->childCount() - 1);
    EXPECT_EQ(ui().GetScenePageInfo("StartScene")->size(), 0u);  // not a page

    game.Seconds(1.9);
    EXPECT_EQ(LiveToasts().size(), 1u);
    game.Seconds(0.2);
    EXPECT_TRUE(LiveToasts().empty());
    EXPECT_EQ(canvas->childCount(), 1);
    EXPECT_EQ(log.Count(engine::LogLevel::Error), 0);
}

TEST_F(UIManagerToastTest, EachCallMakesItsOwnToast) {
    ui().ShowToast("one", 2.0f);
    ui().ShowToast("two", 1.0f);
    std::vector<Toast*> toasts = LiveToasts();
    ASSERT_EQ(toasts.size(), 2u);
    EXPECT_EQ(toasts[0]->text->text(), "one");
    EXPECT_EQ(toasts[1]->text->text(), "two");
    // 1.1 s is past the second toast's 1.0 s but short of the first one's 2.0 s, so the older
    // toast must outlive the newer.
    game.Seconds(1.1);
    ASSERT_EQ(LiveToasts().size(), 1u);
    EXPECT_EQ(LiveToasts()[0]->text->text(), "one");
}

TEST_F(UIManagerToastTest, AToastFadesInHoldsAndFadesOut) {
    ui().ShowToast("fading", 2.0f);
    engine::ui::CanvasGroup* group = LiveToasts().at(0)->canvasGroup.Get();
    ASSERT_NE(group, nullptr);
    EXPECT_FLOAT_EQ(group->alpha, 0.0f);
    game.Seconds(0.1);
    EXPECT_GT(group->alpha, 0.0f);
    EXPECT_LT(group->alpha, 1.0f);
    game.Seconds(0.5);
    EXPECT_FLOAT_EQ(group->alpha, 1.0f);
    // 0.1 + 0.5 + 1.3 = 1.9 s of the 2.0 s have passed: the fade-out has begun, and the toast
    // still exists, so group is still valid.
    game.Seconds(1.3);
    EXPECT_LT(group->alpha, 1.0f);
}

TEST_F(UIManagerToastTest, AToastByTextIdShowsTheTextOfThatEntry) {
    Language row;
    row.ID = 12;
    row.English = "coming soon";
    DataManager::GetInstance().GetLanguageData()[12] = row;
    ui().ShowToast(12);
    ASSERT_EQ(LiveToasts().size(), 1u);
    EXPECT_EQ(LiveToasts()[0]->text->text(), "coming soon");
}

}  // namespace
