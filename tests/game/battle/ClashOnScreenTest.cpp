// A crowded clash as the player sees it: fifteen of ours against fifteen enemies of both kinds and every
// level, the real models and tables, watched through the battle camera at 540x960. Every fighter's
// footprint (the outer ring under its feet, the disc the figure stands in) is projected to the screen;
// no two of them, friends or foes, may cover each other by more than a few pixels at any moment, and no
// two of the floating gold labels either.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "../support/RealGameFixture.h"
#include "engine/core/GameObject.h"
#include "engine/render/RenderSystem.h"
#include "engine/render/components/Camera.h"
#include "engine/ui/Text.h"
#include "game/battle/GoldLabelLayout.h"
#include "game/battle/Role.h"
#include "game/board/ShowInfoPage.h"
#include "game/data/DataManager.h"

namespace {

constexpr float kClashFrame = 1.0f / 60.0f;
// The ring's outline, in the unit cylinder's space (radius 0.5).
constexpr int kRimPoints = 32;
// Antialiasing and a frame's worth of spacing push: more than this is two bodies drawn into each other.
constexpr float kMarginPixels = 3.0f;

struct Footprint {
    const Role* role;
    engine::Vector2 centre;
    std::vector<engine::Vector2> rim;
    // How far the outline reaches from the centre along `direction` (a unit vector).
    float Reach(engine::Vector2 direction) const {
        float best = 0.0f;
        for (const engine::Vector2& p : rim) best = std::max(best, glm::dot(p - centre, direction));
        return best;
    }
};

std::string Name(const Role& role) {
    return std::string(role.isEnemy ? "enemy " : "ours ") + std::to_string(role.roleData->ID);
}

}  // namespace

class ClashOnScreenTest : public RealGameFixture {
  protected:
    // The board page on a stage rewritten to hold fifteen enemies, our fifteen cells filled, battle on.
    void PlayFifteenAgainstFifteen() {
        ASSERT_NO_FATAL_FAILURE(BoardFifteenAgainstFifteen());
        ASSERT_TRUE(harness->Tap("Canvas/ShowInfoPage//playBtn")) << harness->LastFailure();
        ASSERT_TRUE(DataManager::GetInstance().gameStart);
    }
    // The same, before the battle.
    void BoardFifteenAgainstFifteen() {
        ASSERT_TRUE(StartToBoard()) << "the main page never opened";
        harness->Frames(2);
        auto* page = harness->Find("Canvas/ShowInfoPage")->GetComponent<ShowInfoPage>();
        ASSERT_NE(page, nullptr);
        DataManager& dm = DataManager::GetInstance();
        constexpr int32_t kStage = 3;
        auto stage = dm.GetStageData().find(kStage);
        ASSERT_NE(stage, dm.GetStageData().end());
        stage->second.roleIds = "110,109,108,107,106,105,104,103,102,101,210,208,206,204,202";
        stage->second.cellIndex = "11,12,13,14,15,6,7,8,9,10,1,2,3,4,5";
        stage->second.startShow = false;
        UserData& ud = dm.ud;
        ud.currentStage = kStage;
        ud.actorDict = {{11, 110}, {12, 108}, {13, 106}, {14, 104}, {15, 102}, {6, 109}, {7, 107}, {8, 105},
                        {9, 103},  {10, 101}, {1, 210},  {2, 207},  {3, 205},  {4, 203}, {5, 201}};
        ud.stageIndex = 2;  // played before: no first-time guidance over the play button
        dm.SaveUserData();
        page->IntScene();
        harness->Frames(1);
        ASSERT_EQ(dm.enemyActors.size(), 15u);
        ASSERT_EQ(dm.mySelfActors.size(), 15u);
    }

    struct SeenLabel {
        std::string who;
        double amount = 0.0;
        std::optional<GoldLabelLayout::ScreenRect> rect;  // nothing while too small to read
    };
    // Every gold label up on a fighter, readable or not.
    static std::vector<SeenLabel> GoldLabels(const engine::Camera& camera) {
        DataManager& dm = DataManager::GetInstance();
        std::vector<SeenLabel> seen;
        for (const auto* side : {&dm.mySelfActors, &dm.enemyActors}) {
            for (const auto& ref : *side) {
                const Role* role = ref.Get();
                if (role == nullptr) continue;
                const engine::GameObject* canvas = role->gameObject()->FindByPath(Role::kCanvasPath);
                if (canvas == nullptr) continue;
                for (int i = 0; i < canvas->childCount(); ++i) {
                    const engine::GameObject* label = canvas->GetChild(i);
                    if (label->name() == "life" || label->IsDestroyPending() || !label->activeSelf())
                        continue;
                    const auto* text = label->GetComponentInChildren<engine::ui::Text>();
                    const std::string shown = text != nullptr ? text->text() : "";
                    const double amount = shown.size() > 1 ? std::stod(shown.substr(1)) : 0.0;
                    seen.push_back(
                        {Name(*role) + " " + shown, amount, GoldLabelLayout::OnScreen(*label, camera)});
                }
            }
        }
        return seen;
    }
    // The most two readable labels cover each other, and where; labels reaching off the screen are counted.
    static float WorstLabelOverlap(const std::vector<SeenLabel>& seen, std::string& where, int& outside) {
        const engine::Vector2 screen(engine::render::RenderSystem::ScreenSize());
        float worst = 0.0f;
        for (size_t i = 0; i < seen.size(); ++i) {
            if (!seen[i].rect) continue;
            if (seen[i].rect->left < -kMarginPixels || seen[i].rect->right > screen.x + kMarginPixels)
                ++outside;
            for (size_t j = i + 1; j < seen.size(); ++j) {
                if (!seen[j].rect) continue;
                const float overlap = seen[i].rect->Overlap(*seen[j].rect);
                if (overlap > worst) {
                    worst = overlap;
                    where = seen[i].who + " and " + seen[j].who;
                }
            }
        }
        return worst;
    }

    // The living fighters' footprints as the main camera draws them.
    static std::vector<Footprint> Footprints() {
        const engine::Camera* camera = engine::Camera::main();
        std::vector<Footprint> out;
        if (camera == nullptr) return out;
        DataManager& dm = DataManager::GetInstance();
        for (const auto* side : {&dm.mySelfActors, &dm.enemyActors}) {
            for (const auto& ref : *side) {
                const Role* role = ref.Get();
                if (role == nullptr || role->life <= 0.0) continue;
                const engine::GameObject* ring = role->gameObject()->FindChild("teamRing");
                if (ring == nullptr) continue;
                Footprint f{role, {}, {}};
                const engine::Vector3 c = camera->WorldToScreenPoint(ring->transform().position());
                f.centre = {c.x, c.y};
                for (int i = 0; i < kRimPoints; ++i) {
                    const float a = 6.2831853f * static_cast<float>(i) / kRimPoints;
                    const engine::Vector3 p = camera->WorldToScreenPoint(
                        ring->transform().TransformPoint({0.5f * std::cos(a), 0.0f, 0.5f * std::sin(a)}));
                    f.rim.push_back({p.x, p.y});
                }
                out.push_back(std::move(f));
            }
        }
        return out;
    }

    // How many pixels two outlines cover each other: the least overlap of their shadows on any line (the
    // depth one must be moved to clear the other), 0 or less when they are apart.
    static float Overlap(const Footprint& a, const Footprint& b) {
        constexpr int kDirections = 90;
        float least = 1e9f;
        for (int i = 0; i < kDirections; ++i) {
            const float angle = 3.1415927f * static_cast<float>(i) / kDirections;
            const engine::Vector2 u{std::cos(angle), std::sin(angle)};
            const float gap = glm::dot(b.centre - a.centre, u);
            // Along u, or against it when b lies on the other side.
            const float along = gap >= 0.0f ? a.Reach(u) + b.Reach(-u) - gap : a.Reach(-u) + b.Reach(u) + gap;
            least = std::min(least, along);
        }
        return least;
    }
};

// Sampled four times a second from the moment the camera has settled until the battle ends.
TEST_F(ClashOnScreenTest, NoTwoFootprintsCoverEachOtherThroughoutACrowdedBattle) {
    ASSERT_NO_FATAL_FAILURE(PlayFifteenAgainstFifteen());
    DataManager& dm = DataManager::GetInstance();
    harness->Seconds(1.0);  // the camera's move to the battle view
    ASSERT_NE(engine::Camera::main(), nullptr);

    int moments = 0;
    int clashes = 0;  // moments with melee fighters of both sides in reach of each other
    float worst = 0.0f;
    std::string worstWhere;
    std::map<std::string, int> offenders;  // "friends"/"foes" -> pairs over the margin, every moment
    for (int frame = 0; frame < static_cast<int>(30.0f / kClashFrame) && dm.gameStart; ++frame) {
        harness->Frames(1);
        if (frame % 15 != 0) continue;
        ++moments;
        const std::vector<Footprint> all = Footprints();
        bool clash = false;
        for (size_t i = 0; i < all.size(); ++i) {
            for (size_t j = i + 1; j < all.size(); ++j) {
                const Role& a = *all[i].role;
                const Role& b = *all[j].role;
                const bool foes = a.isEnemy != b.isEnemy;
                if (foes && a.roleData->type == 1 && b.roleData->type == 1 && a.attackRole.Get() == &b)
                    clash = true;
                const float overlap = Overlap(all[i], all[j]);
                if (overlap > kMarginPixels) ++offenders[foes ? "foes" : "friends"];
                if (overlap > worst) {
                    worst = overlap;
                    std::ostringstream where;
                    where << Name(a) << " and " << Name(b) << " at " << 1.0f + frame * kClashFrame << " s";
                    worstWhere = where.str();
                }
            }
        }
        clashes += clash ? 1 : 0;
    }
    RecordProperty("worst_overlap_pixels", std::to_string(worst));
    EXPECT_GE(moments, 8);
    EXPECT_GE(clashes, 3) << "the melee lines never met: nothing was checked";
    EXPECT_LE(worst, kMarginPixels) << worstWhere << "; pairs over the margin: friends "
                                    << offenders["friends"] << ", foes " << offenders["foes"];
}

// Through the same battle: every living fighter's face (its head's centre) shows on screen, not hidden
// (by more than the margin) behind the body and head of a fighter nearer the camera. The rings apart and the
// swordsmen's reach are what keep a face above the one in front: two lines in a clash stand that far apart in
// depth.
TEST_F(ClashOnScreenTest, EveryFaceShowsAboveTheFightersInFrontOfIt) {
    ASSERT_NO_FATAL_FAILURE(PlayFifteenAgainstFifteen());
    DataManager& dm = DataManager::GetInstance();
    harness->Seconds(1.0);
    const engine::Camera* camera = engine::Camera::main();
    ASSERT_NE(camera, nullptr);
    struct Figure {
        const Role* role;
        engine::Vector3 face;            // the head's centre on screen, z its depth
        float left, right, bottom, top;  // the body and head as one upright box on screen
    };
    int moments = 0;
    int hidden = 0;
    std::string first;
    for (int frame = 0; frame < static_cast<int>(30.0f / kClashFrame) && dm.gameStart; ++frame) {
        harness->Frames(1);
        if (frame % 15 != 0) continue;
        ++moments;
        std::vector<Figure> figures;
        for (const auto* side : {&dm.mySelfActors, &dm.enemyActors}) {
            for (const auto& ref : *side) {
                const Role* role = ref.Get();
                if (role == nullptr || role->life <= 0.0) continue;
                const engine::GameObject* head = role->gameObject()->FindByPath("model/head");
                const engine::GameObject* body = role->gameObject()->FindByPath("model/body");
                if (head == nullptr || body == nullptr) continue;
                const engine::Vector3 centre = head->transform().position();
                const float headRadius = 0.5f * head->transform().lossyScale().y;
                const float halfWidth = 0.5f * body->transform().lossyScale().x;
                const engine::Vector3 ground = role->gameObject()->transform().position();
                const engine::Vector3 face = camera->WorldToScreenPoint(centre);
                const engine::Vector3 foot = camera->WorldToScreenPoint(ground);
                const engine::Vector3 crown =
                    camera->WorldToScreenPoint(centre + engine::Vector3(0, headRadius, 0));
                const engine::Vector3 side =
                    camera->WorldToScreenPoint(ground + engine::Vector3(halfWidth, 0, 0));
                const float half = std::fabs(side.x - foot.x);
                figures.push_back({role, face, foot.x - half, foot.x + half, foot.y, crown.y});
            }
        }
        for (const Figure& back : figures) {
            for (const Figure& front : figures) {
                if (&back == &front || front.face.z >= back.face.z) continue;
                const bool inside = back.face.x > front.left && back.face.x < front.right &&
                                    back.face.y > front.bottom && back.face.y < front.top - kMarginPixels;
                if (!inside) continue;
                ++hidden;
                if (first.empty()) {
                    std::ostringstream where;
                    where << Name(*back.role) << " behind " << Name(*front.role) << " at "
                          << 1.0f + frame * kClashFrame << " s (" << front.top - back.face.y
                          << " px under the top)";
                    first = where.str();
                }
            }
        }
    }
    EXPECT_GE(moments, 8);
    EXPECT_EQ(hidden, 0) << first;
}

// Through the same battle, sampled every few frames: every gold label big enough to read stays clear of
// every other one (the coin and the digits, as the camera draws them) and inside the screen.
TEST_F(ClashOnScreenTest, EveryGoldLabelStaysClearOfTheOthersThroughoutACrowdedBattle) {
    ASSERT_NO_FATAL_FAILURE(PlayFifteenAgainstFifteen());
    DataManager& dm = DataManager::GetInstance();
    harness->Seconds(1.0);
    const engine::Camera* camera = engine::Camera::main();
    ASSERT_NE(camera, nullptr);
    int crowded = 0;  // moments with more than one label readable
    int overlapping = 0;
    int outside = 0;
    float worst = 0.0f;
    std::string worstWhere;
    for (int frame = 0; frame < static_cast<int>(30.0f / kClashFrame) && dm.gameStart; ++frame) {
        harness->Frames(1);
        if (frame % 3 != 0) continue;
        const std::vector<SeenLabel> seen = GoldLabels(*camera);
        crowded += std::count_if(seen.begin(), seen.end(),
                                 [](const SeenLabel& l) { return l.rect.has_value(); }) >= 2;
        std::string where;
        const float overlap = WorstLabelOverlap(seen, where, outside);
        if (overlap > kMarginPixels) ++overlapping;
        if (overlap > worst) {
            worst = overlap;
            std::ostringstream at;
            at << where << " at " << 1.0f + frame * kClashFrame << " s";
            worstWhere = at.str();
        }
    }
    RecordProperty("worst_label_overlap_pixels", std::to_string(worst));
    EXPECT_GE(crowded, 30) << "hardly ever two labels at once: nothing was checked";
    EXPECT_EQ(outside, 0) << "labels reaching off the screen";
    EXPECT_LE(worst, kMarginPixels) << worstWhere << "; moments over the margin: " << overlapping;
}

// All fifteen enemies on the board take a hit at once, three times 0.4 s apart: far more labels than fit
// side by side. Those placed stay clear of each other for their whole flight, the rest add to one in the
// air, and the amounts up add up to every hit's.
TEST_F(ClashOnScreenTest, AFlurryOfLabelsStaysLegibleAndShowsEveryHitsAmount) {
    ASSERT_NO_FATAL_FAILURE(BoardFifteenAgainstFifteen());
    harness->Frames(2);
    DataManager& dm = DataManager::GetInstance();
    const engine::Camera* camera = engine::Camera::main();
    ASSERT_NE(camera, nullptr);
    ASSERT_TRUE(GoldLabels(*camera).empty());
    constexpr double kHit = 7.0;
    constexpr int kRounds = 3;
    float worst = 0.0f;
    std::string worstWhere;
    int outside = 0;
    for (int frame = 0; frame < static_cast<int>(3.0f / kClashFrame); ++frame) {
        if (frame % 24 == 0 && frame / 24 < kRounds)
            for (const auto& ref : dm.enemyActors)
                if (Role* enemy = ref.Get()) enemy->AddShowLabel(kHit);
        harness->Frames(1);
        const std::vector<SeenLabel> seen = GoldLabels(*camera);
        if (frame == 24 * (kRounds - 1) + 6) {
            double shown = 0.0;
            for (const SeenLabel& l : seen) shown += l.amount;
            EXPECT_DOUBLE_EQ(shown, kHit * kRounds * static_cast<double>(dm.enemyActors.size()))
                << "amounts lost from the labels";
            EXPECT_GE(seen.size(), 10u) << "hardly any label found a place";
            EXPECT_LT(seen.size(), kRounds * dm.enemyActors.size()) << "no label took another's amount";
        }
        std::string where;
        const float overlap = WorstLabelOverlap(seen, where, outside);
        if (overlap > worst) {
            worst = overlap;
            worstWhere = where + " at frame " + std::to_string(frame);
        }
    }
    EXPECT_EQ(outside, 0) << "labels reaching off the screen";
    EXPECT_LE(worst, kMarginPixels) << worstWhere;
}

// Labels placed in one moment are compared with the flights of those placed just before it; a fighter
// that moves in between takes its label along, and the next label must see it where it is now.
TEST_F(ClashOnScreenTest, ALabelPlacedInTheSameMomentAvoidsOneWhoseFighterHasJustMoved) {
    ASSERT_NO_FATAL_FAILURE(BoardFifteenAgainstFifteen());
    harness->Frames(2);
    DataManager& dm = DataManager::GetInstance();
    const engine::Camera* camera = engine::Camera::main();
    ASSERT_NE(camera, nullptr);
    std::vector<Role*> enemies;
    for (const auto& ref : dm.enemyActors)
        if (Role* enemy = ref.Get()) enemies.push_back(enemy);
    ASSERT_GE(enemies.size(), 3u);
    Role* mover = enemies.front();
    Role* witness = enemies[enemies.size() / 2];
    Role* target = enemies.back();
    mover->AddShowLabel(7.0);
    witness->AddShowLabel(7.0);  // compares with the mover's label where it stood
    // Same moment: the mover steps onto the target's spot, its label with it.
    mover->gameObject()->transform().SetPosition(target->gameObject()->transform().position());
    target->AddShowLabel(7.0);
    int outside = 0;
    float worst = 0.0f;
    std::string worstWhere;
    for (int frame = 0; frame < static_cast<int>(GoldLabelLayout::kFlightSeconds / kClashFrame); ++frame) {
        harness->Frames(1);
        std::string where;
        const float overlap = WorstLabelOverlap(GoldLabels(*camera), where, outside);
        if (overlap > worst) {
            worst = overlap;
            worstWhere = where + " at frame " + std::to_string(frame);
        }
    }
    EXPECT_EQ(outside, 0) << "labels reaching off the screen";
    EXPECT_LE(worst, kMarginPixels) << worstWhere;
}
