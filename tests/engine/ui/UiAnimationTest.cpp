// Animation clips drive UI graphics and rectangles through the animation target interfaces.
#include <gtest/gtest.h>

#include "engine/anim/Animator.h"
#include "engine/anim/AnimatorController.h"
#include "engine/app/EngineModules.h"
#include "engine/core/GameObject.h"
#include "engine/core/Runtime.h"
#include "engine/core/SceneManager.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"

using namespace engine;

TEST(UiAnimation, ClipTracksMoveARectangleAndFadeAnImage) {
    Runtime::ResetForTests();
    InstallEngineModules();
    SceneManager::CreateScene("Main");
    GameObject* canvas = GameObject::Create("Canvas");
    canvas->AddComponent<ui::Canvas>();
    canvas->AddComponent<ui::RectTransform>();
    GameObject* hand = GameObject::Create("hand", canvas);
    auto* rect = hand->AddComponent<ui::RectTransform>();
    auto* image = hand->AddComponent<ui::Image>();
    auto controller = AnimatorController::FromText(R"({
      "defaultState": "point",
      "states": [{"name": "point", "length": 1.0,
        "tracks": [{"path": "", "property": "anchoredPosition",
                    "keys": [{"time": 0, "value": [0, 0]}, {"time": 1, "value": [100, -50]}]},
                   {"path": "", "property": "alpha", "keys": [{"time": 0, "value": 1}, {"time": 1, "value": 0}]}]}]
    })", "hand.controller.json");
    ASSERT_NE(controller, nullptr);
    hand->AddComponent<Animator>()->SetController(controller);

    for (int i = 0; i < 30; ++i) Runtime::Tick(1.0f / 60.0f);
    EXPECT_NEAR(rect->anchoredPosition().x, 50.0f, 2.0f);
    EXPECT_NEAR(rect->anchoredPosition().y, -25.0f, 1.0f);
    EXPECT_NEAR(image->color().a, 0.5f, 0.03f);

    for (int i = 0; i < 60; ++i) Runtime::Tick(1.0f / 60.0f);
    EXPECT_EQ(rect->anchoredPosition(), Vector2(100.0f, -50.0f));
    EXPECT_FLOAT_EQ(image->color().a, 0.0f);
    Runtime::ResetForTests();
}
