// The generated and authored content in the built package: every picture the fighter tables name
// decodes at portrait size, locked and unlocked pictures differ as a player would see them, the
// arenas the stage tables name load and leave the board flat, the effect and label templates load with
// the parts the game drives and read from the board camera, and the camera's cell close-ups frame the
// cell.
#include <gtest/gtest.h>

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
#include "engine/anim/ParticleSystem.h"
#include "engine/app/EngineModules.h"
#include "engine/assets/Assets.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Prefab.h"
#include "engine/render/Primitives.h"
#include "engine/render/components/MeshRenderer.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "game/battle/EffectComponents.h"
#include "game/data/ExcelManager.h"
#include "game/data/RoleData.h"
#include "game/data/StageData.h"

using engine::GameObject;
using engine::LogCapture;
using engine::LogLevel;

namespace {

const std::string kPrefix = "Assets/AssetsPackage/";

class PackageContent : public ::testing::Test {
  protected:
    void SetUp() override {
        engine::InstallEngineModules();
        // The label template turns itself to the camera with a game component.
        RegisterBattleComponents();
        engine::Assets::SetBuiltinRoot(std::filesystem::path(MUSTER_BUILD_DIR) / "builtin");
        ASSERT_TRUE(engine::Assets::MountPackage(std::filesystem::path(MUSTER_BUILD_DIR) / "indata"));
    }
    void TearDown() override {
        engine::Assets::UnmountPackage();
        engine::Assets::SetBuiltinRoot(std::filesystem::path());
    }

    template <class Row>
    static std::vector<Row> Rows(const std::string& table) {
        TableMap<Row> rows;
        auto bytes = engine::Assets::ReadPackage(kPrefix + "Bin/" + table);
        EXPECT_TRUE(bytes) << table << " is not in the package";
        if (bytes) ExcelManager::ReadDataBin<Row>(*bytes, rows, table);
        std::vector<Row> list;
        for (auto& [id, row] : rows) list.push_back(row);
        return list;
    }

    static std::vector<RoleData> AllFighters() {
        std::vector<RoleData> all = Rows<RoleData>("RoleData101.bytes");
        for (auto& row : Rows<RoleData>("RoleData103.bytes")) all.push_back(row);
        return all;
    }
};

struct PixelStats {
    double opaqueShare = 0;  // share of pixels with alpha above one half
    double meanLight = 0;    // mean luminance of those pixels
    double meanSaturation = 0;
};

PixelStats Measure(const engine::Sprite& sprite) {
    PixelStats stats;
    int opaque = 0;
    for (size_t i = 0; i + 3 < sprite.rgba.size(); i += 4) {
        if (sprite.rgba[i + 3] < 128) continue;
        const double r = sprite.rgba[i] / 255.0, g = sprite.rgba[i + 1] / 255.0,
                     b = sprite.rgba[i + 2] / 255.0;
        stats.meanLight += 0.299 * r + 0.587 * g + 0.114 * b;
        stats.meanSaturation += std::max({r, g, b}) - std::min({r, g, b});
        ++opaque;
    }
    const double pixels = static_cast<double>(sprite.width) * sprite.height;
    stats.opaqueShare = opaque / pixels;
    if (opaque > 0) {
        stats.meanLight /= opaque;
        stats.meanSaturation /= opaque;
    }
    return stats;
}

std::array<uint8_t, 4> PixelAt(const engine::Sprite& sprite, int x, int y) {
    const size_t i =
        (static_cast<size_t>(y) * static_cast<size_t>(sprite.width) + static_cast<size_t>(x)) * 4;
    return {sprite.rgba[i], sprite.rgba[i + 1], sprite.rgba[i + 2], sprite.rgba[i + 3]};
}

std::string Describe(const LogCapture& log) {
    std::string text;
    for (const auto& record : log.Records()) text += record.text + "\n";
    return text;
}

}  // namespace

TEST_F(PackageContent, EveryFighterPictureDecodesAsARoundedPortraitAndItsLockedFormIsDark) {
    const auto fighters = AllFighters();
    ASSERT_GE(fighters.size(), 40u);
    for (const RoleData& row : fighters) {
        SCOPED_TRACE("fighter " + std::to_string(row.ID));
        auto unlocked = engine::Assets::LoadFromPackage<engine::Sprite>(kPrefix + row.icon);
        auto locked = engine::Assets::LoadFromPackage<engine::Sprite>(kPrefix + row.iconoff);
        ASSERT_TRUE(unlocked) << row.icon;
        ASSERT_TRUE(locked) << row.iconoff;
        for (const auto* sprite : {unlocked.get(), locked.get()}) {
            EXPECT_EQ(sprite->width, 256);
            EXPECT_EQ(sprite->height, 256);
            // A rounded badge: clear corners, a solid middle.
            EXPECT_EQ(PixelAt(*sprite, 1, 1)[3], 0);
            EXPECT_EQ(PixelAt(*sprite, 128, 128)[3], 255);
            EXPECT_GT(Measure(*sprite).opaqueShare, 0.8);
        }
        const PixelStats on = Measure(*unlocked), off = Measure(*locked);
        EXPECT_LT(off.meanLight, on.meanLight - 0.1) << "the locked picture should read as a dark silhouette";
    }
}

TEST_F(PackageContent, EachLevelOfALineWearsItsOwnBadgeColour) {
    for (int line : {100, 200}) {
        std::set<std::array<uint8_t, 4>> rims;
        for (int level = 1; level <= 10; ++level) {
            auto icon = engine::Assets::LoadFromPackage<engine::Sprite>(
                kPrefix + "Icons/Role" + std::to_string(line + level) + ".png");
            ASSERT_TRUE(icon) << line + level;
            // Inside the badge's border, above the figure.
            rims.insert(PixelAt(*icon, 30, 128));
        }
        EXPECT_EQ(rims.size(), 10u) << "line " << line;
    }
}

TEST_F(PackageContent, TheSmallInterfacePicturesDecode) {
    for (const char* name : {"gold", "lock", "star", "star_off"}) {
        SCOPED_TRACE(name);
        auto sprite = engine::Assets::LoadFromPackage<engine::Sprite>(kPrefix + "Icons/" + name + ".png");
        ASSERT_TRUE(sprite);
        EXPECT_GT(sprite->width, 0);
        EXPECT_EQ(sprite->width, sprite->height);
        const PixelStats stats = Measure(*sprite);
        EXPECT_GT(stats.opaqueShare, 0.25);
        EXPECT_LT(stats.opaqueShare, 0.95) << "a picture with a shape, not a filled square";
    }
    auto star = engine::Assets::LoadFromPackage<engine::Sprite>(kPrefix + "Icons/star.png");
    auto starOff = engine::Assets::LoadFromPackage<engine::Sprite>(kPrefix + "Icons/star_off.png");
    ASSERT_TRUE(star && starOff);
    EXPECT_GT(Measure(*star).meanSaturation, Measure(*starOff).meanSaturation + 0.2);
}

// The world box of every drawn part of an arena; none may rise above the ground over the board.
TEST_F(PackageContent, EveryArenaTheStagesNameLoadsAndLeavesTheBoardClearAndFlat) {
    std::set<std::string> scenes;
    for (const char* table : {"StageData101.bytes", "StageData103.bytes"})
        for (const StageData& stage : Rows<StageData>(table)) scenes.insert(stage.scene);
    ASSERT_FALSE(scenes.empty());
    for (const std::string& scene : scenes) {
        SCOPED_TRACE(scene);
        LogCapture log;
        auto prefab = engine::Assets::LoadFromPackage<engine::Prefab>(kPrefix + scene);
        ASSERT_TRUE(prefab);
        EXPECT_EQ(log.Count(LogLevel::Warning) + log.Count(LogLevel::Error), 0) << Describe(log);
        auto renderers = prefab->root().GetComponentsInChildren<engine::MeshRenderer>(true);
        EXPECT_GT(renderers.size(), 50u) << "an arena should be dressed";
        for (auto* renderer : renderers) {
            const GameObject& node = *renderer->gameObject();
            // The shape's local bounds (see Primitives.h).
            float hx = 0.5f, hy = 0.5f, hz = 0.5f;
            using engine::render::PrimitiveShape;
            switch (renderer->shape()) {
                case PrimitiveShape::Cylinder:
                case PrimitiveShape::Capsule:
                    hy = 1.0f;
                    break;
                case PrimitiveShape::Plane:
                    hx = hz = 5.0f, hy = 0.0f;
                    break;
                default:
                    break;
            }
            float minX = 1e9f, maxX = -1e9f, maxY = -1e9f, minZ = 1e9f, maxZ = -1e9f;
            for (int corner = 0; corner < 8; ++corner) {
                const engine::Vector3 local((corner & 1 ? hx : -hx), (corner & 2 ? hy : -hy),
                                            (corner & 4 ? hz : -hz));
                const engine::Vector3 world = node.transform().TransformPoint(local);
                minX = std::min(minX, world.x), maxX = std::max(maxX, world.x);
                minZ = std::min(minZ, world.z), maxZ = std::max(maxZ, world.z);
                maxY = std::max(maxY, world.y);
            }
            const bool overBoard = maxX > -9.0f && minX < 9.0f && maxZ > -14.0f && minZ < 14.0f;
            if (overBoard) {
                EXPECT_LE(maxY, 0.0f) << node.name() << " stands on the board";
            }
        }
    }
}

TEST_F(PackageContent, TheEffectAndLabelTemplatesLoadWithThePartsTheGameDrives) {
    for (const char* effect : {"Effect/born.prefab", "Effect/change.prefab"}) {
        SCOPED_TRACE(effect);
        LogCapture log;
        auto prefab = engine::Assets::LoadFromPackage<engine::Prefab>(kPrefix + effect);
        ASSERT_TRUE(prefab);
        EXPECT_EQ(log.Count(LogLevel::Warning) + log.Count(LogLevel::Error), 0) << Describe(log);
        auto systems = prefab->root().GetComponentsInChildren<engine::ParticleSystem>(true);
        ASSERT_FALSE(systems.empty());
        for (auto* system : systems) {
            EXPECT_TRUE(system->playOnAwake) << "the game only creates the effect; it must start by itself";
            EXPECT_GT(system->count, 0);
            EXPECT_LT(system->duration + system->lifetime, 2.0f) << "the game removes the effect after 2 s";
        }
        // The effect plays on the fighter it celebrates: a solid part would hide the fighter inside it.
        for (auto* renderer : prefab->root().GetComponentsInChildren<engine::MeshRenderer>(true))
            EXPECT_LT(renderer->material().color.a, 0.8f) << renderer->gameObject()->name() << " is opaque";
    }

    LogCapture log;
    auto label = engine::Assets::LoadFromPackage<engine::Prefab>(kPrefix + "Prefab/attackLabel.prefab");
    ASSERT_TRUE(label);
    EXPECT_EQ(log.Count(LogLevel::Warning) + log.Count(LogLevel::Error), 0) << Describe(log);
    GameObject& root = label->root();
    auto* text = root.GetComponentInChildren<engine::ui::Text>(true);
    ASSERT_NE(text, nullptr);
    // Gold: strong red and green, little blue.
    EXPECT_GT(text->color().x, 0.8f);
    EXPECT_GT(text->color().y, 0.6f);
    EXPECT_LT(text->color().z, 0.4f);

    // The game scales the label to 0.11 high under the fighter's canvas (0.01); the template's own
    // scales come on top. The board camera sees about 30 pixels of a 960-pixel screen per world unit,
    // so a readable label is more than a world unit tall.
    const float kGameScale = 0.01f * 0.11f;
    auto worldHeight = [&](const GameObject& part, float height) {
        for (const GameObject* node = &part; node != &root; node = node->parent())
            height *= node->transform().localScale().y;
        return height * kGameScale;
    };
    EXPECT_GE(worldHeight(*text->gameObject(), text->fontSize()), 1.2f);
    auto* coin = root.GetComponentInChildren<engine::ui::Image>(true);
    ASSERT_NE(coin, nullptr);
    EXPECT_NE(coin->sprite(), nullptr) << "the coin picture did not load";
    auto* coinRect = coin->gameObject()->GetComponent<engine::ui::RectTransform>();
    ASSERT_NE(coinRect, nullptr);
    EXPECT_GE(worldHeight(*coin->gameObject(), coinRect->sizeDelta().y), 1.0f);

    // The game only lifts the label by a few hundredths of a unit; the template's own clip carries the
    // text up by more than a world unit, so the gold is seen rising off the fighter.
    auto* animator = root.GetComponent<engine::Animator>();
    ASSERT_NE(animator, nullptr);
    ASSERT_NE(animator->controller(), nullptr);
    const engine::AnimatorController& controller = *animator->controller();
    const auto& clip = controller.states()[static_cast<size_t>(controller.defaultState())].clip;
    EXPECT_FALSE(clip.loop);
    float rise = 0.0f;
    for (const auto& track : clip.tracks) {
        if (track.property != engine::TrackProperty::AnchoredPosition || track.keys.empty()) continue;
        GameObject* moved = root.FindByPath(track.path);
        ASSERT_NE(moved, nullptr) << track.path;
        bool carriesText = false;
        for (const GameObject* node = text->gameObject(); node != nullptr; node = node->parent())
            carriesText = carriesText || node == moved;
        if (!carriesText) continue;
        for (const auto& key : track.keys) EXPECT_GE(key.value.y, track.keys.front().value.y) << "it sinks";
        rise = std::max(rise, track.keys.back().value.y - track.keys.front().value.y);
    }
    EXPECT_GE(rise * kGameScale, 1.0f);
}

// The pages are built-in templates: the small pictures are beside the binary too, the same files.
TEST_F(PackageContent, TheSmallPicturesAreBuiltInAsWellAsPacked) {
    for (const char* name : {"gold", "lock", "star", "star_off"}) {
        SCOPED_TRACE(name);
        const std::string path = std::string("Icons/") + name + ".png";
        auto packed = engine::Assets::LoadFromPackage<engine::Sprite>(kPrefix + path);
        auto builtin = engine::Assets::LoadBuiltin<engine::Sprite>(path);
        ASSERT_TRUE(packed && builtin);
        EXPECT_EQ(packed->rgba, builtin->rgba);
    }
}

// The camera's clips: every trigger the board and the battle set exists, and each close-up of a
// player's cell holds the camera aimed at that cell, far enough back that the neighbouring cells show
// round the fighter and near enough that the fighter stays the subject, before returning to the board
// view.
TEST_F(PackageContent, TheCameraHasATriggerForTheBattleTheStageSweepAndEveryCellCloseUp) {
    LogCapture log;
    auto scene = engine::Assets::LoadBuiltin<engine::Prefab>("Scenes/StartScene.json");
    ASSERT_TRUE(scene);
    GameObject* cameraRoot = scene->root().FindChild("CameraRoot");
    ASSERT_NE(cameraRoot, nullptr);
    auto* animator = cameraRoot->GetComponent<engine::Animator>();
    ASSERT_NE(animator, nullptr);
    const engine::AnimatorController* controller = animator->controller();
    ASSERT_NE(controller, nullptr);
    EXPECT_NE(scene->root().FindChild("SceneNode"), nullptr);
    GameObject* plane = scene->root().FindChild("airplane");
    ASSERT_NE(plane, nullptr);
    EXPECT_EQ(plane->layer(), 10);
    GameObject* camera = cameraRoot->FindChild("Main Camera");
    ASSERT_NE(camera, nullptr);

    for (const char* trigger : {"start", "reset", "newstage"})
        EXPECT_GE(controller->FindTrigger(trigger), 0) << trigger;
    const float columns[] = {-6, -3, 0, 3, 6};
    const float rows[] = {-12, -8, -4};
    // The camera's vertical opening (fov 28 degrees): the screen shows 2 tan(14) = 0.5 units of height
    // per unit of distance.
    const float kViewPerDistance = 2.0f * std::tan(14.0f * 3.14159265f / 180.0f);
    for (int cell = 1; cell <= 15; ++cell) {
        const std::string name = "upgrade" + std::to_string(cell);
        SCOPED_TRACE(name);
        ASSERT_GE(controller->FindTrigger(name), 0);
        const int state = controller->FindState(name);
        ASSERT_GE(state, 0);
        const auto& clip = controller->states()[static_cast<size_t>(state)].clip;
        EXPECT_FALSE(clip.loop);
        EXPECT_GE(clip.length, 3.0f) << "the close-up is held for the whole showcase";
        const float x = columns[(cell - 1) % 5], z = rows[(cell - 1) / 5];
        const engine::AnimationTrack* position = nullptr;
        const engine::AnimationTrack* rotation = nullptr;
        for (const auto& track : clip.tracks) {
            if (camera != cameraRoot->FindByPath(track.path)) continue;
            if (track.property == engine::TrackProperty::Position) position = &track;
            if (track.property == engine::TrackProperty::Rotation) rotation = &track;
        }
        ASSERT_TRUE(position != nullptr && rotation != nullptr);
        for (const auto* track : {position, rotation}) {
            ASSERT_FALSE(track->keys.empty());
            EXPECT_EQ(track->keys.front().value, track->keys.back().value) << "back to where it started";
        }
        // The middle of the hold, placed on the camera: where its view ray meets the fighters' middle
        // height, and how far that is.
        for (float time : {1.5f, 2.5f}) {
            const engine::Vector4 at = position->Sample(time), turn = rotation->Sample(time);
            camera->transform().SetLocalPosition({at.x, at.y, at.z});
            camera->transform().SetLocalEulerAngles({turn.x, turn.y, turn.z});
            const engine::Vector3 eye = camera->transform().position();
            const engine::Vector3 ahead = camera->transform().TransformPoint({0, 0, 1}) - eye;
            ASSERT_LT(ahead.y, -0.3f) << "the close-up should look down at the board";
            const float reach = (1.2f - eye.y) / ahead.y;
            const engine::Vector3 aim = eye + ahead * reach;
            EXPECT_NEAR(aim.x, x, 0.5f) << "at " << time << " s";
            EXPECT_NEAR(aim.z, z, 1.0f) << "at " << time << " s";
            // The portrait screen is 9/16 as wide as it is high: 8.5 units of view or more show over one
            // and a half cells across, the neighbours beside the fighter; under 12 keep a fighter 2-3
            // units tall the subject of the shot.
            const float viewHeight = reach * glm::length(ahead) * kViewPerDistance;
            EXPECT_GT(viewHeight, 8.5f) << "at " << time << " s the fighter fills the screen";
            EXPECT_LT(viewHeight, 12.0f) << "at " << time << " s the fighter is lost on the board";
        }
    }
}
