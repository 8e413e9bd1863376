// The battle headless: 15 fighters a side (melee in front, archers behind) built in code with a body, a
// team sash, a world life bar, a projectile template and an animator whose attack clip raises the hit
// and end events, on the real board cells. One battle frame with everyone fighting and arrows in
// flight, and whole battles from the first frame to the settlement, as simulated seconds per wall second.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "engine/anim/Animator.h"
#include "engine/anim/AnimatorController.h"
#include "engine/anim/Tween.h"
#include "engine/app/EngineModules.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Runtime.h"
#include "engine/core/SceneManager.h"
#include "engine/render/NullRenderer.h"
#include "engine/render/RenderSystem.h"
#include "engine/render/components/MeshRenderer.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "game/battle/BattleEngine.h"
#include "game/battle/Bullet.h"
#include "game/battle/Role.h"
#include "game/data/DataManager.h"
#include "game/framework/GameCommon.h"

namespace {

// A fixed step, so a battle advances by the same simulated time per frame however fast the machine
// is.
constexpr float kDt = 1.0f / 60.0f;
constexpr int kPerSide = 15;
constexpr int32_t kMelee = 101;
constexpr int32_t kRanged = 201;

// The fighters' clips: only the attack clip's timing and events matter to the battle.
const char* kController = R"({"defaultState": "idle", "states": [
  {"name": "idle", "loop": true, "length": 1.6,
   "tracks": [{"path": "model", "property": "position", "keys": [{"time": 0, "value": [0, 0, 0]},
     {"time": 0.8, "value": [0, 0.03, 0]}, {"time": 1.6, "value": [0, 0, 0]}]}]},
  {"name": "move", "loop": true, "length": 0.5,
   "tracks": [{"path": "model", "property": "position", "keys": [{"time": 0, "value": [0, 0, 0]},
     {"time": 0.25, "value": [0, 0.09, 0]}, {"time": 0.5, "value": [0, 0, 0]}]}]},
  {"name": "attack", "loop": false, "length": 0.8, "next": "idle",
   "tracks": [{"path": "model", "property": "rotation", "keys": [{"time": 0, "value": [0, 0, 0]},
     {"time": 0.3, "value": [-12, 0, 0]}, {"time": 0.45, "value": [18, 0, 0]}, {"time": 0.8, "value": [0, 0, 0]}]}],
   "events": [{"time": 0.45, "function": "AttackEvent"}, {"time": 0.8, "function": "AttackAnimationOver"}]},
  {"name": "die", "loop": false, "length": 0.6,
   "tracks": [{"path": "model", "property": "rotation", "keys": [{"time": 0, "value": [0, 0, 0]},
     {"time": 0.6, "value": [-88, 0, 0]}]}]},
  {"name": "win", "loop": true, "length": 0.7,
   "tracks": [{"path": "model", "property": "position", "keys": [{"time": 0, "value": [0, 0, 0]},
     {"time": 0.35, "value": [0, 0.45, 0]}, {"time": 0.7, "value": [0, 0, 0]}]}]}],
  "transitions": [
  {"from": "any", "to": "idle", "trigger": "idle"}, {"from": "any", "to": "move", "trigger": "move"},
  {"from": "any", "to": "attack", "trigger": "attack"}, {"from": "any", "to": "die", "trigger": "die"},
  {"from": "any", "to": "win", "trigger": "win"}]})";

// Type 1 gets the melee figures and any other type the slower, longer-reaching ones; the
// projectile name is filled in for type 2 alone. Row(201, 2, 60) gives 60 life, attack 15, reach
// 6, speed 2 and the projectile "bullet", the name Fighter gives to the template object it builds
// for archers.
RoleData Row(int32_t id, int32_t type, double life) {
    RoleData row;
    row.ID = id;
    row.level = 1;
    row.fight = 10;
    row.type = type;
    row.lifeValue = life;
    row.attackValue = type == 1 ? 20.0 : 15.0;
    row.attackDistance = type == 1 ? 1.5f : 6.0f;
    row.speed = type == 1 ? 2.5f : 2.0f;
    row.radius = 0.5f;
    row.bulletRes = type == 2 ? "bullet" : "";
    row.bulletFlySpeed = 15.0f;
    return row;
}

engine::GameObject* Shape(const char* name, engine::GameObject* parent, engine::render::PrimitiveShape shape,
                          const engine::Vector3& position) {
    engine::GameObject* part = engine::GameObject::Create(name, parent);
    part->transform().SetLocalPosition(position);
    part->AddComponent<engine::MeshRenderer>()->SetShape(shape);
    return part;
}

engine::GameObject* LifeImage(const char* name, engine::GameObject* parent, bool fill) {
    engine::GameObject* object = engine::GameObject::Create(name, parent);
    auto* image = object->AddComponent<engine::ui::Image>();
    // The bars that show life are filled horizontally so that they can shrink with it; the
    // backgrounds keep the image's default drawing.
    if (fill) image->SetFillMethod(engine::ui::FillMethod::Horizontal);
    return object;
}

// Owns one complete battle: the constructor builds engine state, tables, stage and fighters, Frame
// advances them, and the destructor takes it all down. The state lives in global singletons that
// both ends reset, so two scenes must not exist at the same time. The render system holds a
// pointer to the renderer member, which is why the object cannot be copied.
class BattleScene {
  public:
    // A fresh engine and game state with both sides on their cells; `life` for every fighter.
    explicit BattleScene(double life) {
        engine::Log::SetConsoleLevel(engine::LogLevel::Warning);
        engine::Runtime::ResetForTests();
        engine::render::RenderSystem::ResetForTests();
        engine::InstallEngineModules();
        engine::render::RenderSystem::SetRenderer(&renderer);
        BattleEngine::ResetForTests();
        DataManager::ResetForTests();
        controller = engine::AnimatorController::FromText(kController, "bench controller");

        DataManager& dm = DataManager::GetInstance();
        // Fighter hands Role::Init just an id, so both rows go into the table before any fighter
        // is built. Archers get 60 percent of the life: 100 for swordsmen means 60 for them.
        dm.GetRoleData()[kMelee] = Row(kMelee, 1, life);
        dm.GetRoleData()[kRanged] = Row(kRanged, 2, life * 0.6);
        StageData stage;
        // The ID, the table key, currentStage and the argument of InitBattle below all have to
        // name the same stage.
        stage.ID = 1;
        stage.bonus = 100.0;
        stage.bonusBuff = 1;
        stage.hpCoefficient = 1.0;
        dm.GetStageData()[1] = stage;
        dm.ud.currentStage = 1;

        engine::Scene& scene = engine::SceneManager::CreateScene("Battle");
        actorNode = engine::GameObject::Create("actorNode", scene);
        for (bool enemy : {false, true})
            for (int32_t cell = 1; cell <= kPerSide; ++cell) Fighter(enemy, cell);
        // The node and the fighters below it are in place before InitBattle starts the battle on
        // them.
        BattleEngine::GetInstance().actorNode = actorNode;
        BattleEngine::GetInstance().InitBattle(1);
        // This flag drives both Frame and Running: without it the battle would not be updated, and
        // the loop in BM_WholeBattle would end before its first frame.
        dm.gameStart = true;
        Frame();  // wake-ups and first clip samples are not measured
    }
    ~BattleScene() {
        // Tweens go first, since they may still point at objects that the runtime reset below
        // removes.
        engine::Tweens::KillEverything();
        BattleEngine::ResetForTests();
        DataManager::ResetForTests();
        engine::Runtime::ResetForTests();
        // The renderer is a member and dies right after this body, so the render system has to let
        // go of its pointer here.
        engine::render::RenderSystem::SetRenderer(nullptr);
        engine::render::RenderSystem::ResetForTests();
    }
    BattleScene(const BattleScene&) = delete;
    BattleScene& operator=(const BattleScene&) = delete;

    // One battle frame the way the board page drives it, then the engine's own frame.
    void Frame() {
        // Checked in each frame, because the battle ends by clearing the flag; later frames would
        // then tick and draw without updating it.
        if (DataManager::GetInstance().gameStart) BattleEngine::GetInstance().Update(kDt);
        engine::Runtime::Tick(kDt);
        engine::render::RenderSystem::RenderFrame({540, 960});
    }
    static bool Running() { return DataManager::GetInstance().gameStart; }

  private:
    // Builds one fighter from code in place of a prefab. Object names such as "model" matter: the
    // clips in kController address that child by its path.
    void Fighter(bool enemy, int32_t cell) {
        // Cells 1-5 are the back row: archers there, swordsmen in front.
        const bool ranged = cell <= 5;
        engine::GameObject* root = engine::GameObject::Create("fighter", actorNode);
        // The root stays inactive while its children and their components are added, so they
        // become active together once the tree is complete.
        root->SetActive(false);
        root->AddComponent<engine::Animator>()->SetController(controller);
        engine::GameObject* model = engine::GameObject::Create("model", root);
        Shape("body", model, engine::render::PrimitiveShape::Capsule, {0.0f, 0.5f, 0.0f});
        Shape("head", model, engine::render::PrimitiveShape::Sphere, {0.0f, 1.0f, 0.0f});
        Shape("team", model, engine::render::PrimitiveShape::Box, {0.0f, 0.55f, 0.0f});
        engine::GameObject::Create("beatPos", root)->transform().SetLocalPosition({0.0f, 0.8f, 0.0f});
        engine::GameObject* canvas = engine::GameObject::Create("Canvas", root);
        canvas->transform().SetLocalPosition({0.0f, 2.0f, 0.0f});
        // At this scale 100 canvas units are one world unit.
        canvas->transform().SetLocalScale(engine::Vector3(0.01f));
        canvas->AddComponent<engine::ui::Canvas>()->renderMode = engine::ui::RenderMode::WorldSpace;
        engine::GameObject* life = engine::GameObject::Create("life", canvas);
        engine::GameObject* bg = LifeImage("bg", life, false);
        // Red and blue images are built for both sides, so the tree is the same whichever side the
        // fighter is on.
        LifeImage("lifebgRed", bg, false);
        LifeImage("lifebgBlue", bg, false);
        LifeImage("redLife", life, true);
        LifeImage("blueLife", life, true);
        if (ranged) {
            engine::GameObject* bullet =
                Shape("bullet", root, engine::render::PrimitiveShape::Cylinder, {0.3f, 0.75f, 0.3f});
            // The template itself stays hidden below the archer; it is not one of the arrows
            // counted in bulletList.
            bullet->SetActive(false);
        }
        root->SetActive(true);
        // Role is added last, to a root that is active and already has its animator, life bar and
        // template.
        Role* role = root->AddComponent<Role>();
        // The board position is two-dimensional: its y becomes the world's z and the height is 0,
        // so (1.5, -2) turns into (1.5, 0, -2).
        const engine::Vector2 pos = GameCommon::GetPosByIndex(enemy, cell);
        role->Init(ranged ? kRanged : kMelee, enemy, cell, {pos.x, 0.0f, pos.y});
        DataManager& dm = DataManager::GetInstance();
        (enemy ? dm.enemyActors : dm.mySelfActors).emplace_back(role);
    }

    engine::render::NullRenderer renderer;
    std::shared_ptr<const engine::AnimatorController> controller;
    engine::GameObject* actorNode = nullptr;
};

// Everyone in reach and fighting, arrows in flight; nobody can die.
void BM_BattleFrame(benchmark::State& state) {
    // Swordsmen get 1e12 life and archers 6e11, against attack values of 20 and 15, so the number
    // of fighters stays constant however long the benchmark runs.
    BattleScene scene(1e12);
    // 360 frames, or 6 simulated seconds, pass before the timed loop.
    for (int i = 0; i < 6 * 60; ++i) scene.Frame();  // walk into reach; volleys under way
    double bullets = 0.0;
    for (auto _ : state) {
        scene.Frame();
        bullets += static_cast<double>(BattleEngine::GetInstance().bulletList.size());
    }
    state.counters["fighters"] = 2.0 * kPerSide;
    // The sum is divided by the number of iterations: 400 arrows added up over 100 frames are
    // reported as 4.
    state.counters["bulletsInFlight"] = benchmark::Counter(bullets, benchmark::Counter::kAvgIterations);
}

// From the first frame to the settlement; the rate counter is simulated seconds per wall second.
void BM_WholeBattle(benchmark::State& state) {
    double simulated = 0.0;
    double frames = 0.0;
    for (auto _ : state) {
        // Building and destroying the scene would swamp a short battle, so the clock runs only
        // around the frame loop.
        state.PauseTiming();
        {
            // The scene lives in its own block so that its destructor runs while the clock is
            // paused, before the next iteration builds another one.
            BattleScene scene(100.0);
            state.ResumeTiming();
            // The frame run inside the constructor is not counted.
            int frame = 0;
            // The cap is 7200 frames, 120 simulated seconds; a battle still running then is cut
            // off and its frames are counted like the others.
            while (BattleScene::Running() && frame < 120 * 60) {
                scene.Frame();
                ++frame;
            }
            state.PauseTiming();
            // 1800 frames, for example, add 30 simulated seconds.
            simulated += frame * kDt;
            frames += frame;
        }
        state.ResumeTiming();
    }
    state.counters["simSecondsPerSecond"] = benchmark::Counter(simulated, benchmark::Counter::kIsRate);
    state.counters["framesPerBattle"] = benchmark::Counter(frames, benchmark::Counter::kAvgIterations);
}

BENCHMARK(BM_BattleFrame)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_WholeBattle)->Unit(benchmark::kMillisecond);

}  // namespace
