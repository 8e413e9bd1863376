// The geometry of a steady battle frame in the real game (stage 21, full board, 540 x 960, offscreen GL):
// triangles and vertices the mesh renderers submit, by where they come from (fighter parts by shape,
// the rings under the fighters, scenery, everything else), and how many of the scene's meshes the
// camera's view leaves out. The frame's time is BM_RealBattleGl's business; this one says what the
// vertex stage is fed.
#include <benchmark/benchmark.h>

#include <map>
#include <memory>
#include <stdexcept>
#include <string>

#include "RealGame.h"
#include "engine/core/GameObject.h"
#include "engine/core/SceneManager.h"
#include "engine/render/RenderSystem.h"
#include "engine/render/components/MeshRenderer.h"

namespace {

struct Tally {
    double triangles = 0;
    double vertices = 0;
    double draws = 0;
};

// The category of a renderer from its object's path: "fighter.<shape>", "ring", "bullet", "scenery" or
// "other".
std::string CategoryOf(const engine::MeshRenderer& renderer) {
    const std::string path = renderer.gameObject()->Path();
    const std::string& name = renderer.gameObject()->name();
    if (path.find("Scenery") != std::string::npos) return "scenery";
    if (path.rfind("actorNode/", 0) == 0) {
        if (path.find("bullet") != std::string::npos) return "bullet";
        if (name == "levelRing" || name == "teamRing") return "ring";
        return "fighter." + std::string(engine::render::PrimitiveShapeName(renderer.shape()));
    }
    return "other";
}

void BM_RealBattleTriangles(benchmark::State& state) {
    std::unique_ptr<bench::RealGame> game;
    try {
        game = std::make_unique<bench::RealGame>(bench::RealGameOptions{.headless = false});
    } catch (const std::exception& e) {
        state.SkipWithError(e.what());
        return;
    }
    if (!game->RunToBoard() || !game->StartBattle()) {
        state.SkipWithError(game->error().c_str());
        return;
    }
    // Far enough in that both lines have met and the first shots fly.
    for (int frame = 0; frame < 240 && bench::RealGame::BattleRunning(); ++frame) game->Frame();
    std::map<std::string, Tally> drawn;
    Tally culled;
    for (auto _ : state) {
        drawn.clear();
        culled = {};
        const engine::render::Camera& camera = engine::render::RenderSystem::MainCamera();
        const glm::mat4 viewProjection = camera.ViewProjection(glm::vec2(540.0f, 960.0f));
        for (engine::MeshRenderer* renderer :
             engine::SceneManager::FindObjectsOfType<engine::MeshRenderer>()) {
            if (!renderer->isActiveAndEnabled() || !renderer->visible()) continue;
            const engine::render::Mesh& mesh = renderer->mesh();
            Tally& tally = renderer->InView(viewProjection) ? drawn[CategoryOf(*renderer)] : culled;
            tally.triangles += static_cast<double>(mesh.indices.size() / 3);
            tally.vertices += static_cast<double>(mesh.positions.size());
            tally.draws += 1;
        }
    }
    Tally total;
    for (const auto& [category, tally] : drawn) {
        state.counters["tri." + category] = tally.triangles;
        total.triangles += tally.triangles;
        total.vertices += tally.vertices;
        total.draws += tally.draws;
    }
    state.counters["triangles"] = total.triangles;
    state.counters["vertices"] = total.vertices;
    state.counters["meshes"] = total.draws;
    state.counters["culled_triangles"] = culled.triangles;
    state.counters["culled_meshes"] = culled.draws;
    const auto& stats = engine::render::RenderSystem::GetRenderer()->LastFrameStats();
    state.counters["shadows"] = stats.shadows;
    state.counters["world_quads"] = stats.worldQuads;
    state.counters["ui_draws"] = stats.ui;
}
BENCHMARK(BM_RealBattleTriangles)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
