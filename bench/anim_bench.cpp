// Animation update cost of a busy battle frame: 30 animated fighters (a looping clip with three
// tracks on child objects and two events) and 100 live tweens, update only (no drawing).
#include <benchmark/benchmark.h>

#include <string>

#include "engine/anim/Animator.h"
#include "engine/anim/Tween.h"
#include "engine/core/GameObject.h"
#include "engine/core/Runtime.h"
#include "engine/core/SceneManager.h"

namespace {

// The track paths must match the body, arm and weapon objects built below each fighter. At 1/60 s
// a frame the 0.8 s loop takes 48 frames, and both events come round once in each loop.
const char* kController = R"({"states": [{"name": "move", "loop": true, "length": 0.8,
  "tracks": [{"path": "body", "property": "position", "keys": [{"time": 0, "value": [0, 0, 0]}, {"time": 0.4, "value": [0, 0.3, 0]}, {"time": 0.8, "value": [0, 0, 0]}]},
             {"path": "body/arm", "property": "rotation", "keys": [{"time": 0, "value": [0, 0, 0]}, {"time": 0.8, "value": [90, 0, 0]}]},
             {"path": "body/arm/weapon", "property": "scale", "keys": [{"time": 0, "value": [1, 1, 1]}, {"time": 0.8, "value": [1.2, 1.2, 1.2]}]}],
  "events": [{"time": 0.2, "function": "AttackEvent"}, {"time": 0.7, "function": "AttackAnimationOver"}]}]})";

void BM_AnimatorsAndTweensFrame(benchmark::State& state) {
    engine::Runtime::ResetForTests();
    engine::Tweens::ResetForTests();
    engine::SceneManager::CreateScene("Bench");
    auto controller = engine::AnimatorController::FromText(kController, "bench.controller.json");
    for (int i = 0; i < 30; ++i) {
        engine::GameObject* fighter = engine::GameObject::Create("Fighter" + std::to_string(i));
        engine::GameObject* body = engine::GameObject::Create("body", fighter);
        engine::GameObject* arm = engine::GameObject::Create("arm", body);
        engine::GameObject::Create("weapon", arm);
        fighter->AddComponent<engine::Animator>()->SetController(controller);
    }
    // Durations run from 1.00 to 1.99 s, so the labels drift apart instead of all turning in the
    // same frame. Endless yoyo loops keep all 100 tweens live however many iterations are run.
    for (int i = 0; i < 100; ++i) {
        engine::GameObject* label = engine::GameObject::Create("Label" + std::to_string(i));
        engine::Tweens::LocalMove(*label, {0, 3, 0}, 1.0f + 0.01f * static_cast<float>(i))
            .SetLoops(-1, engine::LoopType::Yoyo);
    }
    const float dt = 1.0f / 60.0f;
    for (auto _ : state) {
        // The two systems are advanced directly, without a full runtime tick, so the figure holds
        // their cost alone.
        engine::Tweens::Update(dt, dt);
        engine::Animator::AdvanceAll(dt);
    }
    // 30 animators and 100 tweens make 130 items an iteration.
    state.SetItemsProcessed(state.iterations() * 130);
    // Tweens are dropped before the objects they move, and nothing is left running for the next
    // benchmark.
    engine::Tweens::ResetForTests();
    engine::Runtime::ResetForTests();
}
BENCHMARK(BM_AnimatorsAndTweensFrame);

}  // namespace
