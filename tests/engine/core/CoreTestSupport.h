// Shared pieces of the core tests: a journal that components write their
// lifecycle calls to, a recording component, and a fixture that starts every
// case from a fresh engine with one scene.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/core/Runtime.h"
#include "engine/core/SceneManager.h"
#include "engine/core/Time.h"

namespace coretest {

inline std::vector<std::string>& Journal() {
    static std::vector<std::string> lines;
    return lines;
}

inline void Note(const std::string& line) {
    Journal().push_back(line);
}

// Lines of the journal that contain `fragment`, in order.
inline std::vector<std::string> JournalWith(const std::string& fragment) {
    std::vector<std::string> found;
    for (auto& line : Journal())
        if (line.find(fragment) != std::string::npos) found.push_back(line);
    return found;
}

// Writes "<label>.<Callback>" for each lifecycle call; `onEvent` lets a case
// act from inside a callback.
class Recorder : public engine::Component {
    MUSTER_COMPONENT(Recorder)

  public:
    explicit Recorder(std::string label = "") : label(std::move(label)) {}

    std::string label;
    std::function<void(Recorder&, const std::string& event)> onEvent;

  protected:
    void Awake() override { Record("Awake"); }
    void OnEnable() override { Record("OnEnable"); }
    void Start() override { Record("Start"); }
    void Update(float) override { Record("Update"); }
    void LateUpdate(float) override { Record("LateUpdate"); }
    void OnDisable() override { Record("OnDisable"); }
    void OnDestroy() override { Record("OnDestroy"); }
    void OnApplicationFocus(bool focus) override { Record(focus ? "Focus(true)" : "Focus(false)"); }
    void OnApplicationPause(bool paused) override { Record(paused ? "Pause(true)" : "Pause(false)"); }
    void OnMessage(std::string_view message) override { Record("Message(" + std::string(message) + ")"); }

  private:
    void Record(const std::string& event) {
        Note(label + "." + event);
        if (onEvent) onEvent(*this, event);
    }
};

class CoreTest : public ::testing::Test {
  protected:
    void SetUp() override {
        engine::Runtime::ResetForTests();
        Journal().clear();
        scene = &engine::SceneManager::CreateScene("Main");
    }
    void TearDown() override {
        engine::Runtime::ResetForTests();
        Journal().clear();
    }

    // A root of the active scene carrying a Recorder labelled like the object.
    static engine::GameObject* MakeRecorded(const std::string& name, engine::GameObject* parent = nullptr) {
        engine::GameObject* object = engine::GameObject::Create(name, parent);
        object->AddComponent<Recorder>(name);
        return object;
    }

    static void Frames(int count, float dt = 0.25f) {
        for (int i = 0; i < count; ++i) engine::Runtime::Tick(dt);
    }

    engine::Scene* scene = nullptr;
};

using Lines = std::vector<std::string>;

}  // namespace coretest
