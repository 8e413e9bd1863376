/*
 * Plays small battles through BattleEngine and checks how they are settled, which fighter a query
 * picks, how projectiles move and which sounds are loaded. A battle test places its fighters
 * first, then calls StartBattle, then steps frames, since BattleFrame updates the engine only
 * while gameStart is set. Swings land when the test calls AttackEvent. Results are read from the
 * shared DataManager record, the recorded analytics events and the stored settings; the result
 * page opens later, so tests advance the harness clock before looking for it.
 */
#include <any>

#include "BattleFixture.h"
#include "game/battle/Bullet.h"
#include "game/battle/RoleStates.h"
#include "game/data/SettingType.h"
#include "game/framework/AlwaysAdHere.h"
#include "game/framework/EventManager.h"
#include "game/framework/UIManager.h"
#include "game/pages/GameOverPage.h"

using BattleEngineTest = BattleFixture;

namespace {
// Kept outside the test because the listener is registered as a plain function pointer, which
// can't capture a local.
int hiddenCount = 0;
void OnHidden() {
    ++hiddenCount;
}
}  // namespace

// The frame in which the arrow lands still sees the enemy's life as it was before the hit, so
// gameStart stays set until the next frame.
TEST_F(BattleEngineTest, TheEndIsSettledOneFrameAfterAProjectileKillsTheLastEnemy) {
    Role* archer = Fighter(kRanged, false, 0.0f, -3.0f);
    Role* enemy = Fighter(kMelee, true, 0.0f, 3.0f);
    StartBattle();
    // The ranged row attacks for 15, so a single hit covers the 10 life left.
    enemy->life = 10.0;  // one arrow is enough
    BattleFrame();       // the archer starts its swing
    archer->AttackEvent();
    ASSERT_EQ(BattleEngine::GetInstance().bulletList.size(), 1u);
    int frames = 0;
    // The limit of 100 frames turns an arrow that never lands into a failed assertion instead of
    // an endless loop.
    while (enemy->life > 0.0 && frames < 100) {
        BattleFrame();
        ++frames;
    }
    // The life stops at exactly zero: 10 minus 15 doesn't go to -5.
    ASSERT_EQ(enemy->life, 0.0);
    EXPECT_TRUE(DataManager::GetInstance().gameStart) << "the landing frame still counted the enemy's life";
    BattleFrame();
    EXPECT_FALSE(DataManager::GetInstance().gameStart);
    EXPECT_EQ(archer->CurrentState(), RoleStateWin::GetInstance());
    EXPECT_EQ(DataManager::GetInstance().ud.currentStage, 2);
}

TEST_F(BattleEngineTest, EmptySidesSettleOnTheFirstFrame) {
    struct Case {
        bool mine, enemies, win;
        float percent;
    };
    // An empty enemy side wins even when the player has no fighters either, and counts as all
    // enemy life removed. With only enemies present the battle is lost with none of their life
    // gone, so the fraction is 0.
    for (Case c :
         {Case{false, false, true, 1.0f}, Case{true, false, true, 1.0f}, Case{false, true, false, 0.0f}}) {
        SCOPED_TRACE(std::to_string(c.mine) + std::to_string(c.enemies));
        // gtest runs SetUp once per test, so each case tears the fixture down and builds it again
        // to get a fresh record, scene and analytics recorder. The last case leaves a built
        // fixture for gtest's own TearDown.
        TearDown();
        SetUp();
        if (c.mine) Fighter(kMelee, false, 0.0f, -3.0f);
        if (c.enemies) Fighter(kMelee, true, 0.0f, 3.0f);
        StartBattle();
        BattleFrame();
        EXPECT_FALSE(DataManager::GetInstance().gameStart);
        EXPECT_EQ(DataManager::GetInstance().ud.currentStage, c.win ? 2 : 1);
        EXPECT_EQ(analytics->Names().back(), c.win ? "game_complete" : "game_fail");
        // The page isn't there when the battle settles; the loss test below finds it still absent
        // after 0.6 seconds and present after 2.1.
        harness->Seconds(2.1);
        auto* page = engine::GameObject::Find("Canvas/GameOverPage");
        ASSERT_NE(page, nullptr);
        EXPECT_EQ(page->GetComponent<GameOverPage>()->isWin, c.win);
        EXPECT_FLOAT_EQ(page->GetComponent<GameOverPage>()->deamgePercent, c.percent);
    }
}

TEST_F(BattleEngineTest, AWinFoldsTheStagePurchasesAndReportsTheAttempt) {
    struct Case {
        int32_t stageIndex;
        const char* attempt;
    };
    // The reported attempt depends on stageIndex as it stood before the win: 0 gives the first
    // label, 2 gives the other. A loss raises that count and a win sets it back to 0.
    for (Case c : {Case{0, "首次"}, Case{2, "其他"}}) {
        SCOPED_TRACE(c.attempt);
        TearDown();
        SetUp();
        UserData& ud = DataManager::GetInstance().ud;
        ud.nearIndex = 5;
        ud.farIndex = 7;
        ud.stageNearIndex = 4;
        ud.stageFarIndex = 1;
        ud.stageIndex = c.stageIndex;
        engine::StoredSettings::SetInt("PLAYED_TIME", 321);
        Fighter(kMelee, false, 0.0f, -3.0f);
        Fighter(kRanged, false, 2.0f, -3.0f);
        StartBattle();
        BattleFrame();  // no enemies: a win
        EXPECT_EQ(ud.currentStage, 2);
        // The stage counts start from 1, so only the part above 1 is folded in: near is 5 + (4 -
        // 1) = 8, far is 7 + (1 - 1) = 7. Both stage counts then return to 1.
        EXPECT_EQ(ud.nearIndex, 8);
        EXPECT_EQ(ud.farIndex, 7);
        EXPECT_EQ(ud.stageNearIndex, 1);
        EXPECT_EQ(ud.stageFarIndex, 1);
        EXPECT_EQ(ud.stageIndex, 0);
        auto sent = analytics->Named("game_complete");
        ASSERT_EQ(sent.size(), 1u);
        const auto& p = sent[0].params;
        // The game's own keys come first, in this order; the analytics layer appends its common ones.
        std::vector<std::string> keys;
        for (auto it = p.begin(); it != p.end() && keys.size() < 7; ++it) keys.push_back(it.key());
        EXPECT_EQ(keys, (std::vector<std::string>{"mode_level", "activity_param1", "mode_level_score",
                                                  "model_level_param1", "model_level_param2",
                                                  "_active_duration", "_duration"}));
        // The event names the stage just won, although currentStage has already moved on to 2.
        EXPECT_EQ(p["mode_level"], 1);
        EXPECT_EQ(p["activity_param1"], c.attempt);
        // Two fighters, each with a fight value of 10 from the fixture's rows.
        EXPECT_EQ(p["mode_level_score"], 20);
        // These two carry the purchases made on this stage, 0 far and 3 near, taken before the
        // stage counts are reset.
        EXPECT_EQ(p["model_level_param1"], 0);
        EXPECT_EQ(p["model_level_param2"], 3);
        EXPECT_EQ(p["_active_duration"], 321);
        // The record on disk carries the new stage.
        EXPECT_NE(engine::StoredSettings::GetString("USER_DATA").find("\"currentStage\":2"),
                  std::string::npos);
    }
}

TEST_F(BattleEngineTest, AWinOfTheLastStageKeepsTheRecordOnItAndTheResultPaysThatStage) {
    DataManager& dm = DataManager::GetInstance();
    // Row 2 must pay differently from row 1, which is worth 100 * 1, so that 40 * 2 = 80 shows
    // which stage the page used.
    dm.GetStageData()[2].bonus = 40.0;
    dm.GetStageData()[2].bonusBuff = 2;
    dm.ud.currentStage = 2;  // the table's last row
    dm.ud.gold = 0.0;
    Fighter(kMelee, false, 0.0f, -3.0f);
    StartBattle();
    BattleFrame();  // no enemies: a win
    EXPECT_EQ(dm.ud.currentStage, 2);
    EXPECT_NE(engine::StoredSettings::GetString("USER_DATA").find("\"currentStage\":2"), std::string::npos)
        << "a stage without a row must never reach the saved record";
    auto sent = analytics->Named("game_complete");
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].params["mode_level"], 2);

    harness->Seconds(2.1);
    engine::GameObject* object = engine::GameObject::Find("Canvas/GameOverPage");
    ASSERT_NE(object, nullptr);
    GameOverPage* page = object->GetComponent<GameOverPage>();
    EXPECT_EQ(page->currentStage, 2);
    EXPECT_DOUBLE_EQ(page->rewardGold, 80.0);
    EXPECT_DOUBLE_EQ(dm.ud.gold, 80.0);
}

// The two enemies have 100 life each, so one of them dead gives 100 / 200 = 0.5.
TEST_F(BattleEngineTest, ALossWithHalfTheEnemyLifeGoneOpensThePageWithHalf) {
    Role* mine = Fighter(kMelee, false, 0.0f, -3.0f);
    Role* a = Fighter(kMelee, true, 0.0f, 3.0f);
    Fighter(kMelee, true, 2.0f, 3.0f);
    // The counter outlives a single test, so it is cleared before the listener is added.
    hiddenCount = 0;
    EventManager::GetInstance().AddListener("HideShowInfoPage", &OnHidden);
    StartBattle();
    // Half of the 200 enemy life is gone and the player's only fighter falls.
    a->life = 0.0;
    // No blow is struck here, so the test sets the life and enters the death state itself.
    a->ChangeState(RoleStateDie::GetInstance());
    mine->life = 0.0;
    mine->ChangeState(RoleStateDie::GetInstance());
    BattleFrame();
    ASSERT_FALSE(DataManager::GetInstance().gameStart);
    UserData& ud = DataManager::GetInstance().ud;
    EXPECT_EQ(ud.currentStage, 1);
    // A loss keeps the stage and adds one to its attempt count.
    EXPECT_EQ(ud.stageIndex, 1);
    auto fail = analytics->Named("game_fail");
    ASSERT_EQ(fail.size(), 1u);
    EXPECT_EQ(fail[0].params["mode_level"], 1);
    std::vector<std::string> keys;
    for (auto it = fail[0].params.begin(); it != fail[0].params.end() && keys.size() < 3; ++it)
        keys.push_back(it.key());
    EXPECT_EQ(keys, (std::vector<std::string>{"mode_level", "mode_level_score", "_duration"}));

    // These steps bracket the delays after the settlement: the event fires between 0.4 and 0.6
    // seconds, and the page opens after 0.6 but by 2.1.
    harness->Seconds(0.4);
    EXPECT_EQ(hiddenCount, 0);
    harness->Seconds(0.2);
    EXPECT_EQ(hiddenCount, 1);
    EXPECT_EQ(engine::GameObject::Find("Canvas/GameOverPage"), nullptr);
    harness->Seconds(1.5);
    auto* page = engine::GameObject::Find("Canvas/GameOverPage");
    ASSERT_NE(page, nullptr);
    EXPECT_FALSE(page->GetComponent<GameOverPage>()->isWin);
    EXPECT_FLOAT_EQ(page->GetComponent<GameOverPage>()->deamgePercent, 0.5f);
}

TEST_F(BattleEngineTest, TargetQueriesKeepTheEarliestOnTiesAndSkipTheDead) {
    Role* mine = Fighter(kMelee, false, 0.0f, 0.0f);
    Role* left = Fighter(kMelee, true, -2.0f, 3.0f);
    Role* right = Fighter(kMelee, true, 2.0f, 3.0f);
    BattleEngine& engine = BattleEngine::GetInstance();
    // Both enemies are the same distance away, the root of 2 * 2 + 3 * 3, about 3.61. The left one
    // wins because it was added to the list first.
    EXPECT_EQ(engine.GetNearestAliveOppositeRole(*mine), left);
    left->life = 0.0;
    EXPECT_EQ(engine.GetNearestAliveOppositeRole(*mine), right);
    EXPECT_TRUE(engine.IsHaveOppositeRole(*mine));
    right->life = 0.0;
    EXPECT_EQ(engine.GetNearestAliveOppositeRole(*mine), nullptr);
    EXPECT_FALSE(engine.IsHaveOppositeRole(*mine));
    // y is ignored: a fighter raised above the ground is still the nearest.
    right->life = 50.0;
    Role* near = Fighter(kMelee, true, 0.0f, 2.0f);
    // On the ground plane this fighter is 2 away against 3.61 for the right one; counting the
    // height of 40 would make it the farther of the two.
    near->gameObject()->transform().SetLocalPosition({0.0f, 40.0f, 2.0f});
    EXPECT_EQ(engine.GetNearestAliveOppositeRole(*mine), near);
}

TEST_F(BattleEngineTest, OnlyFriendsStrictlyFurtherForwardAreAhead) {
    struct Case {
        bool enemy;
        float friendZ;
        bool ahead;
    };
    // Forward is +z for the player's side and -z for the enemy's, so the same friend at z 1 is
    // ahead for one and behind for the other. An equal z is not ahead.
    for (Case c : {Case{false, 1.0f, true}, Case{false, 0.0f, false}, Case{false, -1.0f, false},
                   Case{true, -1.0f, true}, Case{true, 0.0f, false}, Case{true, 1.0f, false}}) {
        SCOPED_TRACE(std::to_string(c.enemy) + " z " + std::to_string(c.friendZ));
        TearDown();
        SetUp();
        Role* self = Fighter(kMelee, c.enemy, 0.0f, 0.0f);
        Role* other = Fighter(kMelee, c.enemy, 0.5f, c.friendZ);
        BattleEngine& engine = BattleEngine::GetInstance();
        EXPECT_EQ(engine.GetNearestAliveAheadFriendRole(*self), c.ahead ? other : nullptr);
        // This query ignores direction, and it must leave out the asking fighter, who would
        // otherwise be nearest at distance 0.
        EXPECT_EQ(engine.GetNearestAliveFriendRole(*self), other);
    }
}

TEST_F(BattleEngineTest, ProjectilesInFlightAtTheEndAreRemovedWithoutHits) {
    Role* archer = Fighter(kRanged, false, 0.0f, -5.0f);
    Role* guard = Fighter(kMelee, false, 3.0f, -5.0f);
    Role* enemy = Fighter(kMelee, true, 0.0f, 5.0f);
    StartBattle();
    BattleFrame();
    archer->AttackEvent();
    ASSERT_EQ(BattleEngine::GetInstance().bulletList.size(), 1u);
    // The Ref tests false once its object is destroyed, which a raw pointer couldn't show.
    engine::Ref<Bullet> bullet = BattleEngine::GetInstance().bulletList[0];
    archer->life = 0.0;
    guard->life = 0.0;
    BattleFrame();
    EXPECT_FALSE(DataManager::GetInstance().gameStart);
    EXPECT_TRUE(BattleEngine::GetInstance().bulletList.empty());
    harness->Frames(2);
    EXPECT_FALSE(bullet) << "the projectile's object is destroyed";
    // A hit would have taken 15 from the full 100.
    EXPECT_EQ(enemy->life, 100.0);
}

TEST_F(BattleEngineTest, EveryProjectileMovesOnceAFrameWhenEarlierOnesLand) {
    Role* archer = Fighter(kRanged, false, 0.0f, -3.0f);
    Role* enemy = Fighter(kMelee, true, 0.0f, 3.0f);
    Fighter(kMelee, true, 4.0f, 3.0f);
    StartBattle();
    BattleFrame();
    archer->AttackEvent();
    archer->AttackEvent();
    archer->AttackEvent();
    auto& list = BattleEngine::GetInstance().bulletList;
    ASSERT_EQ(list.size(), 3u);
    // Any value below the 0.1 step makes it land in this update.
    list[0]->flyTime = 0.001f;  // lands this frame and leaves the list first
    std::vector<float> before;
    for (auto& b : list) before.push_back(b->flyTime);
    // Held by reference because the indices shift when the first projectile leaves the list.
    // Removing an entry while walking the list must not skip the next one, whose flyTime would
    // then stay unchanged.
    engine::Ref<Bullet> second = list[1];
    engine::Ref<Bullet> third = list[2];
    // Called directly, not through BattleFrame, so that exactly one step of 0.1 is measured.
    BattleEngine::GetInstance().Update(0.1f);
    EXPECT_EQ(list.size(), 2u);
    EXPECT_FLOAT_EQ(second->flyTime, before[1] - 0.1f);
    EXPECT_FLOAT_EQ(third->flyTime, before[2] - 0.1f);
    // Only the first arrow has hit: 100 - 15 = 85.
    EXPECT_EQ(enemy->life, 85.0);
}

// The fighters' blows and falls are loaded when the battle starts, not at their first use mid-fight; with
// effects off nothing is loaded, as nothing would be played.
TEST_F(BattleEngineTest, TheFightersSoundsAreLoadedWhenTheBattleStartsUnlessEffectsAreOff) {
    AlwaysAdHere* service = engine::GameObject::Create("AlwaysAdHere", *scene)->AddComponent<AlwaysAdHere>();
    DataManager& dm = DataManager::GetInstance();
    dm.GetRoleData()[kMelee].attackSound = "Audio/hit.wav";
    dm.GetRoleData()[kMelee].dieSound = "Audio/die.wav";
    dm.GetRoleData()[kRanged].attackSound = "Audio/bow.wav";
    // Off has to come first: both rounds share one service, and sounds cached by the round with
    // effects on would still be found afterwards.
    for (const bool effects : {false, true}) {
        SCOPED_TRACE(effects);
        DataManager::SetSettingByType(static_cast<int32_t>(SettingType::Effect), effects ? 1 : 0);
        Fighter(kMelee, false, 0.0f, 0.0f);
        Fighter(kRanged, true, 0.0f, 6.0f);
        StartBattle();
        // The cache keys drop ".wav".
        for (const char* key : {"Audio/hit", "Audio/die", "Audio/bow"}) {
            EXPECT_EQ(service->IsHaveAudio(key), effects) << key;
            if (effects) {
                EXPECT_NE(service->LoadAudio(key), nullptr) << key;
            }
        }
    }
}
