// Shared pieces of the pointer tests: a component that writes every pointer
// event it gets to a journal, and a small board of three box colliders in
// front of the main camera. Test code only.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <glm/vec2.hpp>

#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/core/SceneManager.h"
#include "engine/input/Input.h"
#include "engine/input/PointerEvents.h"
#include "engine/physics/BoxCollider.h"
#include "engine/render/RenderSystem.h"
#include "harness/GameHarness.h"

namespace pointertest {

inline std::vector<std::string>& Journal() {
    static std::vector<std::string> lines;
    return lines;
}

// Lines of the journal that end with one of the given event names, in order.
inline std::vector<std::string> Events(std::initializer_list<const char*> kinds) {
    std::vector<std::string> found;
    for (auto& line : Journal())
        for (const char* kind : kinds)
            if (line.size() > std::string(kind).size() &&
                line.compare(line.size() - std::string(kind).size(), std::string::npos, kind) == 0)
                found.push_back(line);
    return found;
}

// Every handler: writes "<object>.<Event>"; `onEvent` lets a case act inside one.
class PointerRecorder : public engine::Component,
                        public engine::IPointerDownHandler,
                        public engine::IPointerUpHandler,
                        public engine::IPointerClickHandler,
                        public engine::IPointerEnterHandler,
                        public engine::IPointerExitHandler {
    MUSTER_COMPONENT(PointerRecorder)

  public:
    std::function<void(const std::string& event, const engine::PointerEventData&)> onEvent;
    engine::PointerEventData last;

    void OnPointerDown(const engine::PointerEventData& d) override { Record("Down", d); }
    void OnPointerUp(const engine::PointerEventData& d) override { Record("Up", d); }
    void OnPointerClick(const engine::PointerEventData& d) override { Record("Click", d); }
    void OnPointerEnter(const engine::PointerEventData& d) override { Record("Enter", d); }
    void OnPointerExit(const engine::PointerEventData& d) override { Record("Exit", d); }

  private:
    void Record(const std::string& event, const engine::PointerEventData& d) {
        last = d;
        Journal().push_back(gameObject()->name() + "." + event);
        if (onEvent) onEvent(event, d);
    }
};

// Drag handlers on top of the recorder (a scroll view, a dragged piece).
class DragRecorder : public PointerRecorder,
                     public engine::IBeginDragHandler,
                     public engine::IDragHandler,
                     public engine::IEndDragHandler {
    MUSTER_COMPONENT(DragRecorder)

  public:
    void OnBeginDrag(const engine::PointerEventData&) override { Note("BeginDrag"); }
    void OnDrag(const engine::PointerEventData&) override { Note("Drag"); }
    void OnEndDrag(const engine::PointerEventData&) override { Note("EndDrag"); }

  private:
    void Note(const std::string& event) { Journal().push_back(gameObject()->name() + "." + event); }
};

// A headless game with a camera at z = -10 looking down +z and three unit
// boxes A, B, C in a row at x = -3, 0, 3, each with a PointerRecorder.
class PointerTest : public ::testing::Test {
  protected:
    void SetUp() override {
        Journal().clear();
        game = std::make_unique<harness::GameHarness>();
        engine::SceneManager::CreateScene("Main");
        engine::render::Camera camera;
        camera.position = {0, 0, -10};
        engine::render::RenderSystem::SetMainCamera(camera);
        a = Cell("A", -3.0f);
        b = Cell("B", 0.0f);
        c = Cell("C", 3.0f);
    }
    void TearDown() override {
        game.reset();
        Journal().clear();
    }

    static engine::GameObject* Cell(const std::string& name, float x) {
        engine::GameObject* cell = engine::GameObject::Create(name);
        cell->transform().SetLocalPosition({x, 0, 0});
        cell->AddComponent<engine::BoxCollider>();
        cell->AddComponent<PointerRecorder>();
        return cell;
    }

    glm::vec2 ScreenOf(const engine::GameObject& object) const {
        glm::vec3 p = engine::render::RenderSystem::MainCamera().WorldToScreenPoint(
            object.transform().position(), glm::vec2(game->host().ScreenSize()));
        return {p.x, p.y};
    }

    // One pointer change, then one frame.
    void Pointer(engine::TouchPhase phase, glm::vec2 at, int pointerId = 0) {
        engine::Input::InjectPointer(pointerId, phase, at);
        game->Frames(1);
    }

    std::unique_ptr<harness::GameHarness> game;
    engine::GameObject* a = nullptr;
    engine::GameObject* b = nullptr;
    engine::GameObject* c = nullptr;
};

using Lines = std::vector<std::string>;

}  // namespace pointertest
