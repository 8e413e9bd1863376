// One whole frame of the App with a scene of 30 figures that turn every frame (a component rotating each
// one), a ground, a camera and a light: headless (update, null renderer) and in an offscreen GL window
// (update, drawing and the swap), at 540 x 960.
#include <benchmark/benchmark.h>

#include <cstdlib>

#include "engine/app/App.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Runtime.h"
#include "engine/core/SceneManager.h"
#include "engine/render/RenderSystem.h"
#include "engine/render/components/Camera.h"
#include "engine/render/components/Light.h"
#include "engine/render/components/MeshRenderer.h"
#include "engine/storage/StoredSettings.h"

namespace {

using namespace engine;

class Spin final : public Component {
    MUSTER_COMPONENT(Spin)

  public:
    float degreesPerSecond = 90.0f;

  protected:
    void Update(float dt) override {
        Vector3 euler = transform().localEulerAngles();
        euler.y += degreesPerSecond * dt;
        transform().SetLocalEulerAngles(euler);
    }
};

void BuildScene() {
    GameObject* eye = GameObject::Create("Main Camera");
    eye->transform().SetLocalPositionAndRotation({0.0f, 11.5f, -8.05f}, {55.0f, 0.0f, 0.0f});
    eye->AddComponent<Camera>()->fieldOfView = 50.0f;
    GameObject* sun = GameObject::Create("Sun");
    sun->transform().SetLocalEulerAngles({50.0f, -30.0f, 0.0f});
    sun->AddComponent<Light>();
    GameObject* ground = GameObject::Create("Ground");
    ground->transform().SetLocalScale({2.0f, 1.0f, 2.0f});
    auto* plane = ground->AddComponent<MeshRenderer>();
    plane->SetShape(render::PrimitiveShape::Plane);
    plane->SetColor({0.86f, 0.72f, 0.52f, 1.0f});
    const render::PrimitiveShape shapes[] = {render::PrimitiveShape::Box, render::PrimitiveShape::Sphere,
                                             render::PrimitiveShape::Capsule,
                                             render::PrimitiveShape::Cylinder, render::PrimitiveShape::Cone};
    for (int i = 0; i < 30; ++i) {
        GameObject* figure = GameObject::Create("Figure" + std::to_string(i));
        figure->transform().SetLocalPosition(
            {static_cast<float>(i % 6) - 2.5f, 0.5f, static_cast<float>(i / 6) * 1.4f - 2.8f});
        figure->transform().SetLocalScale(Vector3(0.6f));
        auto* renderer = figure->AddComponent<MeshRenderer>();
        renderer->SetShape(shapes[i % 5]);
        renderer->SetColor(i < 15 ? glm::vec4(0.2f, 0.4f, 0.9f, 1.0f) : glm::vec4(0.9f, 0.25f, 0.2f, 1.0f));
        if (i % 4 == 0) renderer->SetFloat("_UseOutLine", 1.0f);
        renderer->SetShadowRadius(0.4f);
        figure->AddComponent<Spin>()->degreesPerSecond = 30.0f + static_cast<float>(i);
    }
}

void RunFrames(benchmark::State& state, bool headless) {
    Log::SetConsoleLevel(LogLevel::Warning);
    if (!headless) {
        setenv("SDL_VIDEODRIVER", "offscreen", 1);
        setenv("SDL_AUDIODRIVER", "dummy", 1);
    }
    Runtime::ResetForTests();
    render::RenderSystem::ResetForTests();
    StoredSettings::ResetForTests();
    AppOptions options;
    options.headless = headless;
    options.dataDir = "/tmp/muster-frame-bench";
    App app;
    if (!app.Init(options)) {
        state.SkipWithError(app.InitError().c_str());
        return;
    }
    BuildScene();
    app.StepFrame();  // uploads and Start happen here, not in the measured frames
    for (auto _ : state) app.StepFrame();
    state.counters["drawn"] = static_cast<double>(app.GetRenderer()->LastFrameStats().opaque);
    app.Shutdown();
}

void BM_FrameHeadless(benchmark::State& state) {
    RunFrames(state, true);
}
void BM_FrameGlOffscreen(benchmark::State& state) {
    RunFrames(state, false);
}

BENCHMARK(BM_FrameHeadless)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FrameGlOffscreen)->Unit(benchmark::kMillisecond);

}  // namespace
