// Animation clips drive UI graphics and rectangles through the animation target interfaces.
#include <gtest/gtest.h>

#include "engine/anim/Animator.h"
#include "engine/anim/AnimatorController.h"
#include "engine/app/EngineModules.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Runtime.h"
#include "engine/core/SceneManager.h"
#include "engine/render/NullRenderer.h"
#include "engine/render/RenderSystem.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"

using namespace engine;

TEST(UiAnimation, ClipTracksMoveARectangleAndFadeAnImage) {
    // The runtime is global, so leftovers from earlier tests are cleared first, then the modules
    // are installed and a scene made before any object is created.
    Runtime::ResetForTests();
    InstallEngineModules();
    SceneManager::CreateScene("Main");
    GameObject* canvas = GameObject::Create("Canvas");
    canvas->AddComponent<ui::Canvas>();
    canvas->AddComponent<ui::RectTransform>();
    GameObject* hand = GameObject::Create("hand", canvas);
    auto* rect = hand->AddComponent<ui::RectTransform>();
    auto* image = hand->AddComponent<ui::Image>();
    // Both tracks have an empty path, which targets the object carrying the Animator. One drives
    // the RectTransform and the other the Image, so the property name has to find the right
    // component.
    auto controller = AnimatorController::FromText(R"({
      "defaultState": "point",
      "states": [{"name": "point", "length": 1.0,
        "tracks": [{"path": "", "property": "anchoredPosition",
                    "keys": [{"time": 0, "value": [0, 0]}, {"time": 1, "value": [100, -50]}]},
                   {"path": "", "property": "alpha", "keys": [{"time": 0, "value": 1}, {"time": 1, "value": 0}]}]}]
    })",
                                                   "hand.controller.json");
    ASSERT_NE(controller, nullptr);
    hand->AddComponent<Animator>()->SetController(controller);

    // 30 ticks of 1/60 s reach the middle of the one second clip: (50, -25) and alpha 0.5. The
    // tolerances leave room for being one tick off, since a tick moves x by 1.67, y by 0.83 and
    // alpha by 0.017.
    for (int i = 0; i < 30; ++i) Runtime::Tick(1.0f / 60.0f);
    EXPECT_NEAR(rect->anchoredPosition().x, 50.0f, 2.0f);
    EXPECT_NEAR(rect->anchoredPosition().y, -25.0f, 1.0f);
    EXPECT_NEAR(image->color().a, 0.5f, 0.03f);

    // This brings the time to 1.5 s, past the last key. The values must hold there exactly,
    // neither wrapping round nor overshooting, hence the equality check on the position.
    for (int i = 0; i < 60; ++i) Runtime::Tick(1.0f / 60.0f);
    EXPECT_EQ(rect->anchoredPosition(), Vector2(100.0f, -50.0f));
    EXPECT_FLOAT_EQ(image->color().a, 0.0f);
    Runtime::ResetForTests();
}

TEST(UiInstall, DrawsAgainAfterTheRenderSystemWasReset) {
    // Installing is idempotent, but a reset of the render system drops the submitters; the next install
    // must put them back or every canvas silently stops drawing.
    Runtime::ResetForTests();
    render::NullRenderer renderer;
    render::RenderSystem::SetRenderer(&renderer);
    // The first round covers a fresh install and the second an install after a reset. The renderer
    // is set once, before the loop, so the test also relies on the reset leaving it in place.
    for (int round = 0; round < 2; ++round) {
        render::RenderSystem::ResetForTests();
        InstallEngineModules();
        SceneManager::CreateScene("Main");
        GameObject* canvas = GameObject::Create("Canvas");
        canvas->AddComponent<ui::Canvas>();
        canvas->AddComponent<ui::RectTransform>();
        GameObject* panel = GameObject::Create("panel", canvas);
        panel->AddComponent<ui::RectTransform>()->SetSizeDelta({200, 100});
        panel->AddComponent<ui::Image>();
        Runtime::Tick(1.0f / 60.0f);
        render::RenderSystem::RenderFrame({540, 960});
        EXPECT_GT(renderer.LastFrameStats().ui, 0u) << "round " << round;
        // Empties the runtime so that the next round builds its scene from nothing and cannot draw
        // this round's panel.
        Runtime::ResetForTests();
    }
    // The renderer is a local variable, so the global pointer to it must be cleared before the
    // test returns.
    render::RenderSystem::SetRenderer(nullptr);
}

TEST(UiWorldCanvas, LifeBarsWithAnyFillAreDrawnAsWorldQuads) {
    Runtime::ResetForTests();
    render::NullRenderer renderer;
    // The render system is reset before the renderer is set and the modules are installed, so the
    // submitters are registered on a clean system.
    render::RenderSystem::ResetForTests();
    render::RenderSystem::SetRenderer(&renderer);
    InstallEngineModules();
    SceneManager::CreateScene("Main");
    GameObject* bar = GameObject::Create("life");
    // At this scale the 120 by 18 bar measures 1.2 by 0.18 world units.
    bar->transform().SetLocalScale(Vector3(0.01f));
    bar->AddComponent<ui::Canvas>()->renderMode = ui::RenderMode::WorldSpace;
    bar->AddComponent<ui::RectTransform>()->SetSizeDelta({120, 18});
    GameObject* back = GameObject::Create("bg", bar);
    back->AddComponent<ui::RectTransform>()->Set({0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {0, 0});
    back->AddComponent<ui::Image>();
    GameObject* fill = GameObject::Create("fill", bar);
    // Stretched anchors with a size delta of -4 make the fill 116 by 14, two units inside the
    // background on each side.
    fill->AddComponent<ui::RectTransform>()->Set({0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {-4, -4});
    auto* image = fill->AddComponent<ui::Image>();
    image->SetFillMethod(ui::FillMethod::Horizontal);

    // Created after the scene is built, so that the warning count below is about the fill loop and
    // not the setup.
    engine::LogCapture log;
    // Cuts at awkward amounts land on float positions that are not exactly equal at both corners.
    for (float amount : {0.0f, 0.0137f, 0.3333333f, 0.5f, 0.7226885f, 0.999f, 1.0f}) {
        image->SetFillAmount(amount);
        Runtime::Tick(1.0f / 60.0f);
        render::RenderSystem::RenderFrame({540, 960});
        // The background always gives one quad. The fill adds a second as soon as the amount is
        // above zero, even at 0.0137, where it is only about 1.6 units wide; at zero it must add
        // none.
        EXPECT_EQ(renderer.LastFrameStats().worldQuads, amount > 0.0f ? 2u : 1u) << amount;
    }
    // A cut fill that was not recognised as a proper rectangle could still leave the counts right,
    // so the log is checked as well.
    EXPECT_EQ(log.Count(engine::LogLevel::Warning), 0);
    Runtime::ResetForTests();
    render::RenderSystem::SetRenderer(nullptr);
}
