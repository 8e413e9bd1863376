// One whole frame of the App with a scene of 30 figures that turn every frame (a component rotating each
// one), each with a world-space life bar whose fill changes every frame, a ground, a camera, a light and
// a full-screen UI page of about 40 widgets: headless (the update alone: a headless app draws nothing, so
// its draw counters read 0) and in an offscreen GL window (update, drawing, the swap and the wait for the
// frame before), at 540 x 960.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>
#include <memory>
#include <string>

#include "engine/app/App.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Prefab.h"
#include "engine/core/Runtime.h"
#include "engine/core/SceneManager.h"
#include "engine/render/RenderSystem.h"
#include "engine/render/components/Camera.h"
#include "engine/render/components/Light.h"
#include "engine/render/components/MeshRenderer.h"
#include "engine/storage/StoredSettings.h"
#include "engine/ui/Image.h"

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

// A life bar drains and refills, so its mesh is rebuilt every frame.
class Drain final : public Component {
    MUSTER_COMPONENT(Drain)

  public:
    // Points at an image inside the same bar and is not owned; until BuildScene sets it, updates
    // just advance the phase.
    ui::Image* fill = nullptr;
    // In radians and growing by one a second, so a full drain and refill takes about 6.3 s.
    float phase = 0.0f;

  protected:
    void Update(float dt) override {
        phase += dt;
        // The sine is mapped from -1..1 to 0..1, the range of a fill amount: phase 0 gives half a
        // bar, a quarter turn a full one.
        if (fill) fill->SetFillAmount(0.5f + 0.5f * std::sin(phase));
    }
};

// The 55 degree tilt equals the camera's pitch in BuildScene, so the bars face the viewer. The
// scale turns 120 by 18 units into 1.2 by 0.18 in the world. BuildScene looks up the child named
// "fill", so that name has to stay.
const char* kBar = R"({"name": "Bar", "transform": {"position": [0, 1.6, 0], "rotation": [55, 0, 0],
  "scale": [0.01, 0.01, 0.01]},
  "components": [{"type": "Canvas", "mode": "world"}],
  "rect": {"size": [120, 18]},
  "children": [
    {"name": "bg", "rect": {"anchorMin": [0, 0], "anchorMax": [1, 1], "size": [0, 0]},
     "components": [{"type": "Image", "color": [0.1, 0.1, 0.1, 0.8]}]},
    {"name": "fill", "rect": {"anchorMin": [0, 0], "anchorMax": [1, 1], "size": [-4, -4]},
     "components": [{"type": "Image", "color": [0.3, 0.6, 1, 1], "fill": "horizontal", "fillAmount": 1}]}]})";

// Assembles the page as text: a top bar with one label, then 18 buttons with a label each in three
// columns and six rows.
std::string PageJson() {
    std::string cells;
    for (int i = 0; i < 18; ++i) {
        // Cell 4 falls in column 1 and row 1, so it sits at (390, -530) and reads "Level 5". Y is
        // negative because the cells hang from the parent's top edge.
        const int col = i % 3, row = i / 3;
        cells +=
            std::string(i ? "," : "") + R"({"name": "cell)" + std::to_string(i) +
            R"(", "rect": {"anchorMin": [0, 1], "anchorMax": [0, 1], "pivot": [0, 1], "pos": [)" +
            std::to_string(60 + col * 330) + ", " + std::to_string(-300 - row * 230) +
            R"(], "size": [300, 200]}, "components": [{"type": "Image", "color": [0.2, 0.25, 0.45, 0.9], "radius": 30},
                 {"type": "Button"}], "children": [{"name": "label", "rect": {"anchorMin": [0, 0], "anchorMax": [1, 1]},
                 "components": [{"type": "Text", "text": "Level )" +
            std::to_string(i + 1) + R"(", "size": 48, "color": [1, 1, 1, 1], "align": "center"}]}]})";
    }
    return R"({"name": "Page", "components": [{"type": "Canvas", "mode": "screen"}], "children": [
      {"name": "top", "rect": {"anchorMin": [0, 1], "anchorMax": [1, 1], "pivot": [0.5, 1], "size": [0, 220]},
       "components": [{"type": "Image", "color": [0.1, 0.12, 0.25, 0.85]}],
       "children": [{"name": "gold", "rect": {"anchorMin": [0, 0], "anchorMax": [1, 1]},
         "components": [{"type": "Text", "text": "12.5K <color=#FFD23F>gold</color>", "size": 72, "align": "center"},
                        {"type": "Outline"}]}]},
      )" + cells +
           "]}";
}

// Fills the current scene with the same content on each call, so the headless and the windowed run
// measure equal work. It needs an initialised app, and RunFrames calls it once after Init.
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
        // Six figures to a row, with integer division giving the row: figure 8 is in column 2 of
        // row 1, at x -0.5 and z -1.4.
        figure->transform().SetLocalPosition(
            {static_cast<float>(i % 6) - 2.5f, 0.5f, static_cast<float>(i / 6) * 1.4f - 2.8f});
        figure->transform().SetLocalScale(Vector3(0.6f));
        auto* renderer = figure->AddComponent<MeshRenderer>();
        // Thirty figures over five shapes make six of each, half of them blue and half red, so the
        // renderer meets a mix of meshes and colours.
        renderer->SetShape(shapes[i % 5]);
        renderer->SetColor(i < 15 ? glm::vec4(0.2f, 0.4f, 0.9f, 1.0f) : glm::vec4(0.9f, 0.25f, 0.2f, 1.0f));
        // Every fourth figure, eight in all, also gets an outline.
        if (i % 4 == 0) renderer->SetFloat("_UseOutLine", 1.0f);
        renderer->SetShadowRadius(0.4f);
        // Speeds run from 30 to 59 degrees per second, so no two figures turn alike.
        figure->AddComponent<Spin>()->degreesPerSecond = 30.0f + static_cast<float>(i);

        // Static, so the text is parsed once although the benchmark library may call the function
        // several times; each figure gets its own instance.
        static std::shared_ptr<Prefab> bar = Prefab::FromJson(kBar, "bench bar");
        GameObject* barObject = Object::Instantiate(*bar);
        // The bar is a separate object and not a child of the figure, so neither the spin nor the
        // 0.6 scale reaches it.
        Vector3 at = figure->transform().localPosition();
        barObject->transform().SetLocalPosition({at.x, 1.6f, at.z});
        auto* drain = barObject->AddComponent<Drain>();
        drain->fill = barObject->FindByPath("fill")->GetComponent<ui::Image>();
        // Different starting phases keep the bars at different fill levels.
        drain->phase = static_cast<float>(i);
    }
    static std::shared_ptr<Prefab> page = Prefab::FromJson(PageJson(), "bench page");
    Object::Instantiate(*page);
}

// Shared body of both benchmarks, which differ just in `headless`. It starts a new app on reset
// global state, measures whole frames and copies the draw counters out at the end.
void RunFrames(benchmark::State& state, bool headless) {
    Log::SetConsoleLevel(LogLevel::Warning);
    if (!headless) {
        // Both drivers have to be chosen before Init starts SDL; the headless run leaves the
        // environment alone.
        setenv("SDL_VIDEODRIVER", "offscreen", 1);
        setenv("SDL_AUDIODRIVER", "dummy", 1);
    }
    // The library may run this function several times in one process, so what an earlier call left
    // in the globals is cleared before the new app starts.
    Runtime::ResetForTests();
    render::RenderSystem::ResetForTests();
    StoredSettings::ResetForTests();
    AppOptions options;
    options.headless = headless;
    options.dataDir = "/tmp/muster-frame-bench";
    App app;
    if (!app.Init(options)) {
        // A machine that cannot open the window gets this benchmark reported as skipped with the
        // app's reason, and the others still run.
        state.SkipWithError(app.InitError().c_str());
        return;
    }
    BuildScene();
    app.StepFrame();  // uploads and Start happen here, not in the measured frames
    for (auto _ : state) app.StepFrame();
    // These describe the last frame alone and are not averages. They are read before Shutdown,
    // while the renderer is still there.
    const auto& stats = app.GetRenderer()->LastFrameStats();
    state.counters["meshes"] = static_cast<double>(stats.opaque);
    state.counters["worldQuads"] = static_cast<double>(stats.worldQuads);
    state.counters["uiBatches"] = static_cast<double>(stats.uiBatches);
    app.Shutdown();
}

void BM_FrameHeadless(benchmark::State& state) {
    RunFrames(state, true);
}
void BM_FrameGlOffscreen(benchmark::State& state) {
    RunFrames(state, false);
}

// The units change how times are printed, not what is measured.
BENCHMARK(BM_FrameHeadless)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FrameGlOffscreen)->Unit(benchmark::kMillisecond);

}  // namespace
