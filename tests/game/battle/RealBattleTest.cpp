// Whole battles in the real game: the built fighter models with their animator controller, the real
// tables, the board page's play button. Each frame is watched from outside: swings, hits, projectiles.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "../support/RealGameFixture.h"
#include "engine/anim/AnimatorController.h"
#include "engine/core/GameObject.h"
#include "engine/render/components/MeshRenderer.h"
#include "game/battle/BattleEngine.h"
#include "game/battle/Bullet.h"
#include "game/battle/Role.h"
#include "game/battle/RoleStates.h"
#include "game/board/ShowInfoPage.h"
#include "game/data/DataManager.h"
#include "game/pages/GameOverPage.h"

namespace {

constexpr float kFrame = 1.0f / 60.0f;

const engine::AnimationClip* AttackClip(const Role& role) {
    if (!role.anim || role.anim->controller() == nullptr) return nullptr;
    const engine::AnimatorController& controller = *role.anim->controller();
    const int state = controller.FindState("attack");
    return state >= 0 ? &controller.states()[state].clip : nullptr;
}

float EventTime(const engine::AnimationClip& clip, const std::string& function) {
    for (const auto& event : clip.events)
        if (event.function == function) return event.time;
    return -1.0f;
}

// What one watched frame saw happen.
struct Landing {
    engine::Ref<Role> target;
    double lifeBefore;
};

}  // namespace

class RealBattleTest : public RealGameFixture {
  protected:
    static constexpr int32_t kEarlierTries = 2;
    // The board page on `stage` with the player's `board`, battle started by the play button. A stage
    // played before, so no first-time guidance hides the button.
    void Play(int32_t stage, const std::map<int32_t, int32_t>& board) {
        ASSERT_TRUE(StartToBoard()) << "the main page never opened";
        harness->Frames(2);
        auto* page = harness->Find("Canvas/ShowInfoPage")->GetComponent<ShowInfoPage>();
        ASSERT_NE(page, nullptr);
        UserData& ud = DataManager::GetInstance().ud;
        ud.currentStage = stage;
        ud.actorDict = board;
        ud.stageIndex = kEarlierTries;
        DataManager::GetInstance().SaveUserData();
        page->IntScene();
        harness->Frames(1);
        ASSERT_TRUE(harness->Tap("Canvas/ShowInfoPage//playBtn")) << harness->LastFailure();
        ASSERT_TRUE(DataManager::GetInstance().gameStart);
    }
    static std::vector<engine::Ref<Role>> Everyone() {
        DataManager& dm = DataManager::GetInstance();
        std::vector<engine::Ref<Role>> all(dm.mySelfActors.begin(), dm.mySelfActors.end());
        all.insert(all.end(), dm.enemyActors.begin(), dm.enemyActors.end());
        return all;
    }
    // Frames until the battle is settled; false when it is still running after `seconds`.
    bool RunToEnd(float seconds) {
        for (int frame = 0; frame < static_cast<int>(seconds / kFrame); ++frame) {
            harness->Frames(1);
            if (!DataManager::GetInstance().gameStart) return true;
        }
        return false;
    }
};

TEST_F(RealBattleTest, TheRealAttackClipTimesEveryMeleeBlowAndTheSwingRate) {
    // One level-2 swordsman against the two level-1 swordsmen of stage 2: every blow on an enemy is his.
    ASSERT_NO_FATAL_FAILURE(Play(2, {{13, 102}}));
    DataManager& dm = DataManager::GetInstance();
    ASSERT_EQ(dm.mySelfActors.size(), 1u);
    ASSERT_EQ(dm.enemyActors.size(), 2u);
    Role* hero = dm.mySelfActors[0].Get();
    const engine::AnimationClip* clip = AttackClip(*hero);
    ASSERT_NE(clip, nullptr) << "the model's animator has no attack clip";
    const float hitTime = EventTime(*clip, "AttackEvent");
    ASSERT_GT(hitTime, 0.0f);
    ASSERT_GT(EventTime(*clip, "AttackAnimationOver"), hitTime);

    std::vector<int> swings;  // frames on which a swing started
    std::vector<int> hits;    // frames on which an enemy lost life
    bool wasOver = hero->attackOver;
    for (int frame = 0; frame < 60 * 20 && dm.gameStart; ++frame) {
        double enemyLife = 0.0;
        for (const auto& e : dm.enemyActors) enemyLife += e->life;
        harness->Frames(1);
        if (wasOver && !hero->attackOver) swings.push_back(frame);
        wasOver = hero->attackOver;
        double after = 0.0;
        for (const auto& e : dm.enemyActors) after += e->life;
        if (after < enemyLife) hits.push_back(frame);
    }
    ASSERT_FALSE(dm.gameStart) << "the battle did not end in 20 s";
    // 100 life against 40 a blow: three blows each.
    ASSERT_EQ(hits.size(), 6u);
    ASSERT_GE(swings.size(), hits.size());
    // Walking between the two enemies breaks the rhythm, so each blow is matched to the latest swing.
    for (int hit : hits) {
        const auto swing = std::upper_bound(swings.begin(), swings.end(), hit);
        ASSERT_NE(swing, swings.begin());
        const float delay = static_cast<float>(hit - *std::prev(swing)) * kFrame;
        EXPECT_NEAR(delay, hitTime, 2.5f * kFrame) << "blow on frame " << hit;
    }
    // Against one standing enemy the swings follow each other at the clip's length.
    int back = 0;
    for (std::size_t i = 1; i < swings.size(); ++i) {
        const float gap = static_cast<float>(swings[i] - swings[i - 1]) * kFrame;
        if (gap > clip->length + 0.5f) continue;  // a walk to the next enemy
        ++back;
        EXPECT_GE(gap, clip->length - 0.5f * kFrame);
        EXPECT_LE(gap, clip->length + 2.5f * kFrame);
    }
    EXPECT_GE(back, 4) << "back-to-back swings on the same enemy";
    EXPECT_EQ(hero->CurrentState(), RoleStateWin::GetInstance());
}

TEST_F(RealBattleTest, RangedShotsFlyAtTheirTargetAndLandAsHits) {
    // Two archers behind a strong swordsman: many arrows while the enemies close in.
    ASSERT_NO_FATAL_FAILURE(Play(2, {{13, 103}, {2, 202}, {4, 202}}));
    DataManager& dm = DataManager::GetInstance();
    BattleEngine& battle = BattleEngine::GetInstance();
    std::map<const Bullet*, Landing> inFlight;
    std::map<const Bullet*, float> lastDistance;
    int fired = 0;
    int landed = 0;
    int closing = 0;
    int receding = 0;
    for (int frame = 0; frame < 60 * 30 && dm.gameStart; ++frame) {
        std::map<const Role*, double> lifeBefore;
        for (const auto& role : Everyone()) lifeBefore[role.Get()] = role->life;
        harness->Frames(1);
        if (!dm.gameStart) break;  // the end clears the arrows without hits
        std::map<const Bullet*, Landing> now;
        for (const auto& ref : battle.bulletList) {
            ASSERT_TRUE(ref);
            const Bullet* b = ref.Get();
            now[b] = Landing{b->endRole, b->endRole ? b->endRole->life : 0.0};
            const float distance =
                glm::length(b->endRole->GetBeatPos() - b->gameObject()->transform().localPosition());
            if (!inFlight.contains(b)) {
                ++fired;
                EXPECT_TRUE(b->releaseRole && b->releaseRole->roleData->type == 2);
                EXPECT_TRUE(b->gameObject()->activeSelf()) << "a fired arrow is visible";
            } else if (lastDistance.contains(b)) {
                (distance < lastDistance[b] ? closing : receding) += 1;
            }
            lastDistance[b] = distance;
        }
        for (const auto& [b, landing] : inFlight) {
            if (now.contains(b)) continue;
            ++landed;
            ASSERT_TRUE(landing.target);
            EXPECT_LT(landing.target->life, lifeBefore[landing.target.Get()])
                << "an arrow vanished without hitting its target";
        }
        inFlight = std::move(now);
    }
    ASSERT_FALSE(dm.gameStart) << "the battle did not end in 30 s";
    EXPECT_GE(fired, 4);
    EXPECT_GE(landed, 3);
    EXPECT_GT(closing, 10 * std::max(receding, 1)) << "arrows fly towards their target";
}

TEST_F(RealBattleTest, TheEndSettlesTheRecordAndOpensTheGameOverPageTwoSecondsLater) {
    struct Case {
        std::map<int32_t, int32_t> board;
        bool win;
    };
    for (const Case& c : {Case{{{13, 103}, {3, 203}}, true}, Case{{{3, 201}}, false}}) {
        SCOPED_TRACE(c.win ? "win" : "loss");
        TearDown();
        SetUp();
        ASSERT_NO_FATAL_FAILURE(Play(2, c.board));
        ASSERT_TRUE(RunToEnd(40.0f)) << "the battle did not end";
        UserData& ud = DataManager::GetInstance().ud;
        EXPECT_EQ(ud.currentStage, c.win ? 3 : 2);
        EXPECT_EQ(ud.stageIndex, c.win ? 0 : kEarlierTries + 1);
        const std::optional<std::string> stored = harness->Setting("USER_DATA");
        ASSERT_TRUE(stored.has_value());
        EXPECT_NE(stored->find("\"currentStage\":" + std::to_string(ud.currentStage)), std::string::npos)
            << *stored;
        EXPECT_TRUE(BattleEngine::GetInstance().bulletList.empty());
        // Winners celebrate, the dead stay dead.
        for (const auto& role : Everyone()) {
            if (role->life > 0.0) {
                EXPECT_EQ(role->CurrentState(), RoleStateWin::GetInstance());
                EXPECT_EQ(role->isEnemy, !c.win);
            } else {
                EXPECT_EQ(role->CurrentState(), RoleStateDie::GetInstance());
            }
        }
        harness->Seconds(1.9);
        EXPECT_EQ(harness->Find("Canvas/GameOverPage"), nullptr) << "the page waits 2 s";
        // The fallen lie flat, far from upright, and stay down.
        for (const auto& role : Everyone()) {
            if (role->life > 0.0) continue;
            engine::GameObject* model = role->gameObject()->FindByPath("model");
            ASSERT_NE(model, nullptr);
            const engine::Vector3 up = model->transform().localRotation() * engine::Vector3(0, 1, 0);
            EXPECT_LT(up.y, 0.2f) << role->gameObject()->name() << " is still standing";
        }
        harness->Seconds(0.2);
        engine::GameObject* over = harness->Find("Canvas/GameOverPage");
        ASSERT_NE(over, nullptr);
        ASSERT_NE(over->GetComponent<GameOverPage>(), nullptr);
        EXPECT_EQ(over->GetComponent<GameOverPage>()->isWin, c.win);
    }
}

TEST_F(RealBattleTest, EachSideWearsItsColourOnTheRealModels) {
    ASSERT_NO_FATAL_FAILURE(Play(3, {{13, 101}, {3, 201}}));
    DataManager& dm = DataManager::GetInstance();
    ASSERT_FALSE(dm.enemyActors.empty());
    ASSERT_FALSE(dm.mySelfActors.empty());
    for (const auto& role : Everyone()) {
        engine::GameObject* team = role->gameObject()->FindByPath(Role::kTeamPath);
        ASSERT_NE(team, nullptr) << role->gameObject()->name() << " has no team part";
        auto* renderer = team->GetComponent<engine::MeshRenderer>();
        ASSERT_NE(renderer, nullptr);
        EXPECT_EQ(renderer->material().color, role->isEnemy ? Role::kEnemyTeamColor : Role::kPlayerTeamColor)
            << role->gameObject()->name();
        // The band round the level ring under the feet shows the side too.
        engine::GameObject* ring = role->gameObject()->FindByPath(Role::kTeamRingPath);
        ASSERT_NE(ring, nullptr) << role->gameObject()->name();
        ASSERT_NE(ring->GetComponent<engine::MeshRenderer>(), nullptr);
        EXPECT_EQ(ring->GetComponent<engine::MeshRenderer>()->material().color,
                  role->isEnemy ? Role::kEnemyTeamColor : Role::kPlayerTeamColor);
    }
}
