// One game-like frame: 30 lit figures (some outlined, all with blob shadows), 30 small world quads (life
// bars) and a full-screen UI of 200 quads, at 540 x 960, through the GL back end in an offscreen window
// (including the swap) and through the null back end.
#include <benchmark/benchmark.h>

#include <array>
#include <cstdlib>
#include <memory>
#include <vector>

#include <glm/gtc/matrix_transform.hpp>

#include "engine/app/Window.h"
#include "engine/core/Log.h"
#include "engine/render/GlRenderer.h"
#include "engine/render/NullRenderer.h"
#include "engine/render/Primitives.h"

namespace {

using namespace engine::render;

// The window, the frame settings and the panel grid share these two sizes, so a change here moves
// all three together.
constexpr int kWidth = 540;
constexpr int kHeight = 960;

// Everything a frame submits, built once: the renderer is measured, not the scene.
struct BenchScene {
    // The mesh is borrowed from GetPrimitive, so it must outlive the scene; the matrix and
    // material are the figure's own copies.
    struct Figure {
        const Mesh* mesh;
        glm::mat4 model;
        Material material;
    };
    Camera camera = Camera::LookingAt({0.0f, 9.0f, -8.0f}, {0.0f, 0.0f, 1.0f});
    Material ground;
    std::vector<Figure> figures;
    std::vector<WorldQuad> bars;
    Texture atlas{Image(64, 64, glm::u8vec4(255))};
    std::vector<std::array<UIVertex, 4>> panels;
    // Two triangles share the diagonal from corner 0 to corner 2. One index list serves all the
    // panels because each stores its corners in the same order.
    std::array<std::uint32_t, 6> quadIndices{0, 1, 2, 0, 2, 3};

    BenchScene() {
        camera.fieldOfView = 45.0f;
        ground.color = {0.85f, 0.72f, 0.52f, 1.0f};
        const PrimitiveShape shapes[] = {PrimitiveShape::Box, PrimitiveShape::Sphere, PrimitiveShape::Capsule,
                                         PrimitiveShape::Cylinder, PrimitiveShape::Cone};
        // Six columns by five rows: figure 0 stands at x -2.5, z -2.0 and figure 29 at x 2.5, z
        // 3.6. The row comes from integer division, so i / 6 must be taken before the cast.
        for (int i = 0; i < 30; ++i) {
            float x = static_cast<float>(i % 6) - 2.5f;
            float z = static_cast<float>(i / 6) * 1.4f - 2.0f;
            Figure figure{&GetPrimitive(shapes[i % 5]), glm::translate(glm::mat4(1.0f), {x, 0.5f, z}),
                          Material{}};
            figure.material.color =
                i < 15 ? glm::vec4(0.2f, 0.4f, 0.9f, 1.0f) : glm::vec4(0.9f, 0.25f, 0.2f, 1.0f);
            // Indices 0, 4 and so on up to 28 qualify, so 8 of the 30 figures ask for an outline.
            if (i % 4 == 0) figure.material.SetFloat("_UseOutLine", 1.0f);
            // Scaling is multiplied in after the translation, so the mesh shrinks about its own
            // origin and its position stays at x, 0.5, z.
            figure.model = glm::scale(figure.model, glm::vec3(0.6f));
            figures.push_back(figure);

            WorldQuad bar;
            bar.model = glm::scale(glm::translate(glm::mat4(1.0f), {x, 1.3f, z}), {0.6f, 0.08f, 1.0f});
            bar.color = {0.2f, 0.9f, 0.3f, 0.9f};
            bars.push_back(bar);
        }
        // A 10 x 20 grid of panels covering the screen, as a busy page would.
        const float w = kWidth / 10.0f, h = kHeight / 20.0f;
        for (int row = 0; row < 20; ++row) {
            for (int column = 0; column < 10; ++column) {
                // Each cell is 54 x 48 and its panel is inset by 1 on every side: the first spans
                // (1, 1) to (53, 47), leaving a gap of 2 between neighbours.
                glm::vec2 lo(column * w + 1.0f, row * h + 1.0f), hi(lo.x + w - 2.0f, lo.y + h - 2.0f);
                glm::u8vec4 c(255, 255, 255, 60);
                panels.push_back({{{lo, {0, 0}, c},
                                   {{hi.x, lo.y}, {1, 0}, c},
                                   {hi, {1, 1}, c},
                                   {{lo.x, hi.y}, {0, 1}, c}}});
            }
        }
    }

    // Submits the same 261 draws on each call: the ground, 30 figures, 30 bars and 200 panels.
    // Being const, it cannot alter the scene's own members, so iterations stay comparable.
    void Draw(Renderer& renderer) const {
        FrameSettings frame;
        frame.width = kWidth;
        frame.height = kHeight;
        frame.skyTop = {0.4f, 0.65f, 0.95f, 1.0f};
        frame.skyBottom = {0.85f, 0.92f, 1.0f, 1.0f};
        renderer.BeginFrame(frame);
        renderer.SetCamera(camera);
        renderer.DrawMesh(GetPrimitive(PrimitiveShape::Plane), glm::mat4(1.0f), ground);
        for (const Figure& figure : figures) {
            renderer.DrawMesh(*figure.mesh, figure.model, figure.material, MeshDrawOptions{0.4f});
        }
        for (const WorldQuad& bar : bars) renderer.DrawWorldQuad(bar);
        for (const auto& panel : panels) renderer.DrawUI(panel, quadIndices, &atlas);
        renderer.EndFrame();
    }
};

void RenderFrameGl(benchmark::State& state) {
    // This must precede Window::Open, because SDL picks its video driver when video starts. The
    // final 1 replaces a value already in the environment.
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    engine::Log::SetConsoleEnabled(false);
    engine::WindowOptions options;
    options.width = kWidth;
    options.height = kHeight;
    options.hidden = true;
    options.vsync = false;  // measure the frame, not the display
    engine::WindowOpenResult opened = engine::Window::Open(options);
    if (!opened.window) {
        // SkipWithError only marks the run as failed and does not leave the function, so the
        // return is needed.
        state.SkipWithError(opened.error.c_str());
        return;
    }
    std::unique_ptr<Renderer> renderer = CreateGlRenderer();
    if (!renderer) {
        state.SkipWithError("no GL renderer");
        return;
    }
    BenchScene scene;
    scene.Draw(*renderer);  // uploads happen here, outside the measured frames
    opened.window->Swap();
    for (auto _ : state) {
        scene.Draw(*renderer);
        opened.window->Swap();  // waits for the rasteriser to finish the frame
    }
    // The statistics describe the last frame alone, which stands for the others because the
    // submission does not change. They must be read before the renderer is released.
    state.counters["drawsPerFrame"] = renderer->LastFrameStats().opaque +
                                      renderer->LastFrameStats().transparent + renderer->LastFrameStats().ui;
    // Releases the renderer while the scene and the window still exist; left to scope exit, the
    // scene would be destroyed first.
    renderer.reset();
}
BENCHMARK(RenderFrameGl)->Unit(benchmark::kMillisecond);

void RenderFrameNull(benchmark::State& state) {
    NullRenderer renderer;
    BenchScene scene;
    // One untimed frame first, as in the GL run, keeps first-use work out of the measurement.
    scene.Draw(renderer);
    for (auto _ : state) scene.Draw(renderer);
    state.counters["uiBatches"] = renderer.LastFrameStats().uiBatches;
}
BENCHMARK(RenderFrameNull)->Unit(benchmark::kMicrosecond);

}  // namespace
