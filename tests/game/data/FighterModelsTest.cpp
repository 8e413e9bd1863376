// The built fighter models: every model named by either fighter table loads from the package without
// a logged complaint and holds every object the battle code looks up by path; projectiles are big
// enough to follow, and a fallen fighter lies on the ground where the board camera sees it fall.
#include <gtest/gtest.h>

#include "game/framework/FrameworkComponents.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "engine/anim/Animator.h"
#include "engine/anim/AnimatorController.h"
#include "engine/app/EngineModules.h"
#include "engine/assets/Assets.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Prefab.h"
#include "engine/render/Primitives.h"
#include "engine/render/components/MeshRenderer.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "game/data/ExcelManager.h"
#include "game/data/RoleData.h"

using engine::GameObject;
using engine::LogCapture;
using engine::LogLevel;

namespace {

const char* const kRequiredPaths[] = {"model",
                                      "model/body",
                                      "model/team",
                                      "beatPos",
                                      "Canvas",
                                      "Canvas/life",
                                      "Canvas/life/bg",
                                      "Canvas/life/bg/lifebgRed",
                                      "Canvas/life/bg/lifebgBlue",
                                      "Canvas/life/redLife",
                                      "Canvas/life/blueLife"};

// The most triangles one fighter's template (its figure, rings and projectile) may hold.
constexpr std::size_t kFighterTriangleBudget = 1600;

// The Animator loads this itself when a fighter wakes, through the game's loader, so the test loads it
// the same way.
const char* const kControllerPath = "Models/Fighter.controller.json";

const char* const kWeaponPath =
    "model/shooter_Reference/shooter_Hips/shooter_Spine/shooter_Spine1/shooter_Spine2/shooter_RightShoulder/"
    "shooter_RightArm/shooter_RightForeArm/shooter_RightHand/Weapons";

class FighterModelsTest : public ::testing::Test {
  protected:
    void SetUp() override {
        engine::InstallEngineModules();
        InstallFrameworkLoaders();
        engine::AnimatorController::ClearCache();
        ASSERT_TRUE(engine::Assets::MountPackage(std::filesystem::path(MUSTER_BUILD_DIR) / "indata"));
    }
    void TearDown() override {
        engine::AnimatorController::ClearCache();
        engine::Assets::UnmountPackage();
    }

    // The rows of one fighter table as the game reads them from the package.
    static std::vector<RoleData> Rows(const std::string& table) {
        TableMap<RoleData> rows;
        auto bytes = engine::Assets::ReadPackage("Assets/AssetsPackage/Bin/" + table);
        EXPECT_TRUE(bytes) << table << " is not in the package";
        if (bytes) ExcelManager::ReadDataBin<RoleData>(*bytes, rows, table);
        std::vector<RoleData> list;
        for (auto& [id, row] : rows) list.push_back(row);
        return list;
    }
};

std::string Describe(const LogCapture& log) {
    std::string text;
    for (const auto& record : log.Records()) text += record.text + "\n";
    return text;
}

}  // namespace

TEST_F(FighterModelsTest, EveryTableModelLoadsWithEveryPathTheBattleLooksUp) {
    int checked = 0;
    for (const char* table : {"RoleData101.bytes", "RoleData103.bytes"}) {
        const auto rows = Rows(table);
        ASSERT_GE(rows.size(), 20u) << table;
        for (const RoleData& row : rows) {
            SCOPED_TRACE(std::string(table) + " fighter " + std::to_string(row.ID) + " " + row.model);
            LogCapture log;
            auto prefab =
                engine::Assets::LoadFromPackage<engine::Prefab>("Assets/AssetsPackage/" + row.model);
            ASSERT_TRUE(prefab);
            EXPECT_EQ(log.Count(LogLevel::Warning) + log.Count(LogLevel::Error), 0) << Describe(log);
            const GameObject& root = prefab->root();
            EXPECT_EQ(root.name(), "Role" + std::to_string(row.ID));

            auto* animator = root.GetComponent<engine::Animator>();
            ASSERT_NE(animator, nullptr);
            EXPECT_EQ(animator->controllerPath(), kControllerPath);

            for (const char* path : kRequiredPaths) EXPECT_NE(root.FindByPath(path), nullptr) << path;
            GameObject* body = root.FindByPath("model/body");
            ASSERT_NE(body, nullptr);
            auto* renderer = body->GetComponent<engine::MeshRenderer>();
            ASSERT_NE(renderer, nullptr);
            EXPECT_TRUE(renderer->material().HasProperty("_hit"));
            EXPECT_EQ(renderer->GetFloat("_hit", -1.0f), 0.0f);
            // The board turns the outline on while the player holds the fighter; it starts off.
            EXPECT_TRUE(renderer->material().HasProperty("_UseOutLine"));
            EXPECT_EQ(renderer->GetFloat("_UseOutLine", -1.0f), 0.0f);

            GameObject* canvas = root.FindByPath("Canvas");
            ASSERT_NE(canvas, nullptr);
            auto* canvasComponent = canvas->GetComponent<engine::ui::Canvas>();
            ASSERT_NE(canvasComponent, nullptr);
            EXPECT_EQ(canvasComponent->renderMode, engine::ui::RenderMode::WorldSpace);
            for (const char* bar : {"Canvas/life/redLife", "Canvas/life/blueLife"}) {
                GameObject* fill = root.FindByPath(bar);
                ASSERT_NE(fill, nullptr) << bar;
                auto* image = fill->GetComponent<engine::ui::Image>();
                ASSERT_NE(image, nullptr) << bar;
                EXPECT_EQ(image->fillMethod(), engine::ui::FillMethod::Horizontal) << bar;
            }

            if (row.type == 2) {
                EXPECT_NE(root.FindByPath(kWeaponPath), nullptr);
                ASSERT_FALSE(row.bulletRes.empty());
                GameObject* bullet = root.FindByPath(row.bulletRes);
                ASSERT_NE(bullet, nullptr) << row.bulletRes;
                EXPECT_FALSE(bullet->activeSelf()) << "the projectile template must start hidden";
                // The launcher turns the projectile's +x toward the target, so it must be long in x.
                float minX = 1e9f, maxX = -1e9f, minZ = 1e9f, maxZ = -1e9f;
                for (auto* part : bullet->GetComponentsInChildren<engine::MeshRenderer>(true)) {
                    for (float sx : {-0.5f, 0.5f})
                        for (float sz : {-0.5f, 0.5f})
                            for (float sy : {-1.0f, 1.0f}) {
                                const engine::Vector3 p = bullet->transform().InverseTransformPoint(
                                    part->gameObject()->transform().TransformPoint({sx, sy * 0.5f, sz}));
                                minX = std::min(minX, p.x), maxX = std::max(maxX, p.x);
                                minZ = std::min(minZ, p.z), maxZ = std::max(maxZ, p.z);
                            }
                }
                EXPECT_GT(maxX - minX, 1.5f * (maxZ - minZ)) << "the projectile should point along +x";
                // From the board camera a world unit is about 30 pixels: thinner than a fifth of a unit
                // the projectile is a hairline, shorter than half a unit a dot.
                EXPECT_GE(maxZ - minZ, 0.2f) << "the projectile is too thin to follow";
                EXPECT_GE(maxX - minX, 0.5f) << "the projectile is too short to follow";
                float light = 0.0f;
                int parts = 0;
                for (auto* part : bullet->GetComponentsInChildren<engine::MeshRenderer>(true)) {
                    const glm::vec4 c = part->material().color;
                    light += 0.299f * c.x + 0.587f * c.y + 0.114f * c.z;
                    ++parts;
                }
                EXPECT_GT(light / static_cast<float>(parts), 0.65f) << "the projectile should be bright";
            } else {
                EXPECT_EQ(root.FindByPath(kWeaponPath), nullptr);
            }
            ++checked;
        }
    }
    EXPECT_GE(checked, 40);
}

TEST_F(FighterModelsTest, HigherLevelsAreLargerAndWearTheirGear) {
    for (int line : {100, 200}) {
        float previous = 0.0f;
        std::set<std::array<float, 3>> ringColours;
        for (int level = 1; level <= 10; ++level) {
            const std::string id = std::to_string(line + level);
            SCOPED_TRACE("fighter " + id);
            auto prefab = engine::Assets::LoadFromPackage<engine::Prefab>("Assets/AssetsPackage/Models/Role" +
                                                                          id + ".json");
            ASSERT_TRUE(prefab);
            GameObject* model = prefab->root().FindByPath("model");
            ASSERT_NE(model, nullptr);
            const float size = model->transform().localScale().y;
            EXPECT_GT(size, previous);
            previous = size;
            EXPECT_EQ(model->FindChild("crest") != nullptr, level >= 4);
            EXPECT_EQ(model->FindChild("crown") != nullptr, level >= 8);
            // The ring under the feet carries the level's own colour.
            GameObject* ring = prefab->root().FindChild("levelRing");
            ASSERT_NE(ring, nullptr);
            auto* ringRenderer = ring->GetComponent<engine::MeshRenderer>();
            ASSERT_NE(ringRenderer, nullptr);
            const glm::vec4 c = ringRenderer->material().color;
            ringColours.insert({c.x, c.y, c.z});
        }
        EXPECT_EQ(ringColours.size(), 10u) << "every level of line " << line << " needs its own colour";
    }
}

// The table's body radius is the footprint the model draws (the outer ring under its feet, and the figure
// above it no wider), and a swordsman's reach clears its own body and the biggest one it may face: two
// bodies the battle keeps apart by their radii, or standing in reach of each other, never cover each other.
TEST_F(FighterModelsTest, TheTableRadiusIsTheDrawnFootprintAndTheMeleeReachClearsTwoBodies) {
    for (const char* table : {"RoleData101.bytes", "RoleData103.bytes"}) {
        const auto rows = Rows(table);
        ASSERT_FALSE(rows.empty()) << table;
        float biggest = 0.0f;
        for (const RoleData& row : rows) biggest = std::max(biggest, row.radius);
        for (const RoleData& row : rows) {
            SCOPED_TRACE(std::string(table) + " fighter " + std::to_string(row.ID));
            auto prefab =
                engine::Assets::LoadFromPackage<engine::Prefab>("Assets/AssetsPackage/" + row.model);
            ASSERT_TRUE(prefab);
            GameObject* ring = prefab->root().FindChild("teamRing");
            ASSERT_NE(ring, nullptr);
            const float drawn = 0.5f * ring->transform().localScale().x;  // the unit cylinder's radius is 0.5
            EXPECT_NEAR(row.radius, drawn, 0.01f);
            // The figure (its parts' centres) stands within its footprint.
            GameObject* model = prefab->root().FindByPath("model");
            ASSERT_NE(model, nullptr);
            for (int i = 0; i < model->childCount(); ++i) {
                const engine::Vector3 p = model->GetChild(i)->transform().position();
                EXPECT_LE(std::hypot(p.x, p.z), row.radius) << model->GetChild(i)->name();
            }
            if (row.type == 1) {
                EXPECT_GE(row.attackDistance, row.radius + biggest + 0.05f);
            }
        }
    }
}

// Each round part is cut as coarsely as it can be and still look round from the battle camera: its radius
// in pixels there (the nearest row, about 52 units away, with the 28-degree view on 960 pixels) times the
// cut's sag stays under half a pixel (the full cut is the finest there is). The head, helmet and body keep
// the full cut, for the board's close-up of one fighter. A fighter stays within a triangle budget (a
// template holds 850 to 1,550; cut like its head, 1,400 to 2,400).
TEST_F(FighterModelsTest, RoundPartsAreCutToTheirSizeOnScreen) {
    const float pixelsPerUnit = 960.0f / (2.0f * std::tan(glm::radians(14.0f)) * 52.0f);
    for (const char* table : {"RoleData101.bytes", "RoleData103.bytes"}) {
        for (const RoleData& row : Rows(table)) {
            SCOPED_TRACE(std::string(table) + " fighter " + std::to_string(row.ID));
            auto prefab =
                engine::Assets::LoadFromPackage<engine::Prefab>("Assets/AssetsPackage/" + row.model);
            ASSERT_TRUE(prefab);
            std::size_t triangles = 0;
            for (engine::MeshRenderer* part :
                 prefab->root().GetComponentsInChildren<engine::MeshRenderer>(true)) {
                const std::string& name = part->gameObject()->name();
                SCOPED_TRACE(name);
                triangles += part->mesh().indices.size() / 3;
                const engine::render::PrimitiveShape shape = part->shape();
                using engine::render::PrimitiveShape;
                if (shape != PrimitiveShape::Sphere && shape != PrimitiveShape::Capsule &&
                    shape != PrimitiveShape::Cylinder && shape != PrimitiveShape::Disc &&
                    shape != PrimitiveShape::Cone)
                    continue;
                const glm::mat4& world = part->transform().localToWorldMatrix();
                float across = std::max(glm::length(glm::vec3(world[0])), glm::length(glm::vec3(world[2])));
                if (shape == PrimitiveShape::Sphere)
                    across = std::max(across, glm::length(glm::vec3(world[1])));
                const float radiusPixels = 0.5f * across * pixelsPerUnit;
                // The full cut is as fine as a part gets; a coarser one must hold the half pixel.
                if (part->detail() != engine::render::PrimitiveDetail::High) {
                    EXPECT_LE(engine::render::PrimitiveSagLimit(part->detail()) * radiusPixels, 0.5f + 1e-3f);
                }
                if (name == "head" || name == "helmet" || name == "body") {
                    EXPECT_EQ(part->detail(), engine::render::PrimitiveDetail::High);
                }
                // Not cut finer than it needs: one step coarser would show.
                if (part->detail() != engine::render::PrimitiveDetail::Low) {
                    const auto coarser =
                        static_cast<engine::render::PrimitiveDetail>(static_cast<int>(part->detail()) - 1);
                    EXPECT_GT(engine::render::PrimitiveSagLimit(coarser) * radiusPixels, 0.5f - 1e-3f);
                }
            }
            EXPECT_LE(triangles, kFighterTriangleBudget);
        }
    }
}

TEST_F(FighterModelsTest, TheSharedControllerHasTheTriggersStatesAndAttackEvents) {
    LogCapture log;
    auto controller = engine::AnimatorController::Load(kControllerPath);
    ASSERT_TRUE(controller);
    EXPECT_EQ(log.Count(LogLevel::Warning) + log.Count(LogLevel::Error), 0) << Describe(log);

    for (const char* trigger : {"idle", "move", "attack", "die", "win", "jump"}) {
        EXPECT_GE(controller->FindTrigger(trigger), 0) << trigger;
        const int state = controller->FindState(trigger);
        ASSERT_GE(state, 0) << trigger;
        // Each trigger must lead to its state from anywhere, the dead included.
        bool reaches = false;
        for (const auto& t : controller->transitions())
            reaches =
                reaches || (t.from == -1 && t.to == state && t.trigger == controller->FindTrigger(trigger));
        EXPECT_TRUE(reaches) << trigger;
    }
    EXPECT_EQ(controller->states()[controller->defaultState()].name, "idle");

    const auto& attack = controller->states()[controller->FindState("attack")].clip;
    EXPECT_FALSE(attack.loop);
    ASSERT_EQ(attack.events.size(), 2u);
    EXPECT_EQ(attack.events[0].function, "AttackEvent");
    EXPECT_GT(attack.events[0].time, 0.0f);
    EXPECT_LT(attack.events[0].time, attack.length);
    EXPECT_EQ(attack.events[1].function, "AttackAnimationOver");
    EXPECT_FLOAT_EQ(attack.events[1].time, attack.length);

    // The attack returns to idle on its own once it has played.
    bool backToIdle = false;
    for (const auto& t : controller->transitions())
        backToIdle = backToIdle || (t.from == controller->FindState("attack") &&
                                    t.to == controller->FindState("idle") && t.exitTime && t.trigger == -1);
    EXPECT_TRUE(backToIdle);
    EXPECT_FALSE(controller->states()[controller->FindState("die")].clip.loop);
    EXPECT_TRUE(controller->states()[controller->FindState("move")].clip.loop);
    EXPECT_TRUE(controller->states()[controller->FindState("win")].clip.loop);
    // Held up by the player until set down.
    EXPECT_TRUE(controller->states()[controller->FindState("jump")].clip.loop);
}

// The die clip played to its end on every model: the figure lies flat, resting on the ground, having
// fallen to one side (across the board camera's view: a fall straight away from the camera hides
// behind the figure itself), and no transition takes it up again by itself.
TEST_F(FighterModelsTest, AFallenFighterLiesFlatOnItsSideAndStaysDown) {
    auto controller = engine::AnimatorController::Load(kControllerPath);
    ASSERT_TRUE(controller);
    const int die = controller->FindState("die");
    ASSERT_GE(die, 0);
    const auto& clip = controller->states()[static_cast<size_t>(die)].clip;
    EXPECT_FALSE(clip.loop);
    for (const auto& t : controller->transitions())
        EXPECT_FALSE(t.from == die && t.trigger == -1) << "the dead get up on their own";

    for (int line : {100, 200})
        for (int level = 1; level <= 10; ++level) {
            const std::string id = std::to_string(line + level);
            SCOPED_TRACE("fighter " + id);
            auto prefab = engine::Assets::LoadFromPackage<engine::Prefab>("Assets/AssetsPackage/Models/Role" +
                                                                          id + ".json");
            ASSERT_TRUE(prefab);
            GameObject* model = prefab->root().FindByPath("model");
            GameObject* head = prefab->root().FindByPath("model/head");
            GameObject* body = prefab->root().FindByPath("model/body");
            ASSERT_TRUE(model && head && body);
            const engine::Vector3 standingHead = head->transform().position();

            for (const auto& track : clip.tracks) {
                ASSERT_EQ(prefab->root().FindByPath(track.path), model) << track.path;
                const engine::Vector4 v = track.Sample(clip.length);
                if (track.property == engine::TrackProperty::Position)
                    model->transform().SetLocalPosition({v.x, v.y, v.z});
                else if (track.property == engine::TrackProperty::Rotation)
                    model->transform().SetLocalEulerAngles({v.x, v.y, v.z});
            }
            const engine::Vector3 fallenHead = head->transform().position();
            EXPECT_LT(fallenHead.y, 0.45f * standingHead.y) << "the figure should lie flat";
            EXPECT_GT(fallenHead.y, 0.0f) << "the head is under the ground";
            const engine::Vector3 moved = fallenHead - standingHead;
            EXPECT_GT(std::fabs(moved.x), 2.0f * std::fabs(moved.z)) << "the figure should fall sideways";
            // The body capsule's outermost points (unit capsule: radius 0.5, ends at y = +-1): the lowest
            // touches the ground, neither sunk into it nor floating above it.
            float lowest = 1e9f;
            for (const engine::Vector3 p :
                 {engine::Vector3(0.5f, 0, 0), engine::Vector3(-0.5f, 0, 0), engine::Vector3(0, 1, 0),
                  engine::Vector3(0, -1, 0), engine::Vector3(0, 0, 0.5f), engine::Vector3(0, 0, -0.5f)})
                lowest = std::min(lowest, body->transform().TransformPoint(p).y);
            EXPECT_GT(lowest, -0.2f) << "the body sinks into the ground";
            EXPECT_LT(lowest, 0.25f) << "the body floats above the ground";
        }
}

namespace {

// Hue in degrees and saturation (max - min) of a colour.
std::pair<float, float> HueAndSaturation(const glm::vec4& c) {
    const float hi = std::max({c.x, c.y, c.z});
    const float lo = std::min({c.x, c.y, c.z});
    const float chroma = hi - lo;
    if (chroma < 1e-4f) return {0.0f, 0.0f};
    float hue = 0.0f;
    if (hi == c.x)
        hue = 60.0f * std::fmod((c.y - c.z) / chroma + 6.0f, 6.0f);
    else if (hi == c.y)
        hue = 60.0f * ((c.z - c.x) / chroma + 2.0f);
    else
        hue = 60.0f * ((c.x - c.y) / chroma + 4.0f);
    return {hue, chroma};
}

float HueDistance(float a, float b) {
    const float d = std::fabs(a - b);
    return std::min(d, 360.0f - d);
}

}  // namespace

// The two sides' colours belong to the sides: no part of any fighter, of any level or kind, may wear a
// strong colour near either (an enemy archer in the player's blue reads as a friend).
TEST_F(FighterModelsTest, NoPartButTheSidePartsWearEitherSidesColour) {
    const float blueHue = HueAndSaturation(glm::vec4(0.2f, 0.45f, 0.95f, 1)).first;
    const float redHue = HueAndSaturation(glm::vec4(0.93f, 0.2f, 0.18f, 1)).first;
    for (int line : {100, 200})
        for (int level = 1; level <= 10; ++level) {
            const std::string id = std::to_string(line + level);
            SCOPED_TRACE("fighter " + id);
            auto prefab = engine::Assets::LoadFromPackage<engine::Prefab>("Assets/AssetsPackage/Models/Role" +
                                                                          id + ".json");
            ASSERT_TRUE(prefab);
            EXPECT_NE(prefab->root().FindByPath("model/team"), nullptr);
            EXPECT_NE(prefab->root().FindByPath("teamRing"), nullptr);
            for (auto* renderer : prefab->root().GetComponentsInChildren<engine::MeshRenderer>(true)) {
                const std::string& name = renderer->gameObject()->name();
                if (name == "team" || name == "teamRing") continue;
                const auto [hue, saturation] = HueAndSaturation(renderer->material().color);
                if (saturation < 0.35f) continue;  // greys, skin, wood and pale gold are no side's
                EXPECT_GT(HueDistance(hue, blueHue), 25.0f) << name << " looks like the player's blue";
                EXPECT_GT(HueDistance(hue, redHue), 22.0f) << name << " looks like the enemy's red";
            }
        }
}
