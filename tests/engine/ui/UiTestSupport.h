// Shared by the UI tests: a fresh scene with a screen canvas of a given window size, objects with
// rects under it, and a tiny pointer dispatcher that sends what the event system would.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "engine/assets/Assets.h"
#include "engine/core/GameObject.h"
#include "engine/core/Runtime.h"
#include "engine/core/SceneManager.h"
#include "engine/input/PointerEvents.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/UiComponents.h"
#include "engine/ui/UiSystem.h"

namespace engine::ui::testing {

class UiFixture : public ::testing::Test {
  protected:
    void SetUp() override {
        SceneManager::ResetForTests();
        Assets::SetBuiltinRoot(std::string(MUSTER_BUILD_DIR) + "/builtin");
        RegisterUiComponents();
        UiSystem::SetScreenSize({1080.0f, 1920.0f});
        canvasObject = GameObject::Create("Canvas");
        canvas = canvasObject->AddComponent<Canvas>();
        UiSystem::UpdateLayout();
    }
    void TearDown() override { SceneManager::ResetForTests(); }

    // A child with a rect of `size` at `pos` from the parent's centre.
    GameObject* Box(std::string name, GameObject* parent, Vector2 pos, Vector2 size) {
        GameObject* o = GameObject::Create(std::move(name), parent != nullptr ? parent : canvasObject);
        o->AddComponent<RectTransform>()->Set(Vector2(0.5f), Vector2(0.5f), Vector2(0.5f), pos, size);
        return o;
    }

    GameObject* canvasObject = nullptr;
    Canvas* canvas = nullptr;
};

// Down, up and click at a point, with the object under the pointer at each step, the way the event
// system delivers them to the object pressed.
template <class Widget>
void Tap(Widget& widget, GameObject* downOver, GameObject* upOver, int pointer = 0) {
    PointerEventData data;
    data.pointerId = pointer;
    data.entered = downOver;
    data.pressed = widget.gameObject();
    widget.OnPointerDown(data);
    data.entered = upOver;
    widget.OnPointerUp(data);
    widget.OnPointerClick(data);
}

}  // namespace engine::ui::testing
