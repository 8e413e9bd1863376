// A fixed battle replayed in the real game: a full board against the largest enemy formation of the
// tables. Everything the battle decides (the frame it ended on, each fighter's life, state and place,
// the stored record and the result page's figures) is written out as text and compared with the stored
// copy in golden/, so work on how fast a frame runs cannot change what a battle does unnoticed.
// When a change to the battle's rules is meant, run with MUSTER_UPDATE_GOLDEN=1 to rewrite the copy.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

#include "../support/RealGameFixture.h"
#include "engine/core/GameObject.h"
#include "game/battle/BattleEngine.h"
#include "game/battle/Role.h"
#include "game/battle/RoleStates.h"
#include "game/board/ShowInfoPage.h"
#include "game/data/DataManager.h"
#include "game/pages/GameOverPage.h"

namespace {

const std::filesystem::path kGolden =
    std::filesystem::path(MUSTER_SOURCE_DIR) / "tests/game/battle/golden/stage21_full_board.txt";

std::string Fixed(double value, int digits) {
    char text[64];
    std::snprintf(text, sizeof text, "%.*f", digits, value);
    return text;
}

const char* StateName(const Role& role) {
    const auto* state = role.CurrentState();
    if (state == RoleStateWin::GetInstance()) return "win";
    if (state == RoleStateDie::GetInstance()) return "die";
    if (state == RoleStateIdle::GetInstance()) return "idle";
    if (state == RoleStateMove::GetInstance()) return "move";
    if (state == RoleStateAttack::GetInstance()) return "attack";
    return "other";
}

}  // namespace

class BattleReplayTest : public RealGameFixture {};

TEST_F(BattleReplayTest, AFullBoardAgainstStage21SettlesAsTheStoredReplay) {
    // Level-4 swordsmen on the ten front cells, level-3 archers on the five back cells.
    std::map<int32_t, int32_t> board;
    for (int32_t cell = 1; cell <= 5; ++cell) board[cell] = 203;
    for (int32_t cell = 6; cell <= 15; ++cell) board[cell] = 104;

    ASSERT_TRUE(StartToBoard()) << "the main page never opened";
    harness->Frames(2);
    auto* page = harness->Find("Canvas/ShowInfoPage")->GetComponent<ShowInfoPage>();
    ASSERT_NE(page, nullptr);
    DataManager& dm = DataManager::GetInstance();
    dm.ud.currentStage = 21;
    dm.ud.actorDict = board;
    dm.ud.stageIndex = 1;  // played before: no first-time guidance
    dm.ud.gold = 1000;
    dm.SaveUserData();
    page->IntScene();
    harness->Frames(1);
    ASSERT_TRUE(harness->Tap("Canvas/ShowInfoPage//playBtn")) << harness->LastFailure();
    ASSERT_TRUE(dm.gameStart);
    ASSERT_EQ(dm.mySelfActors.size(), 15u);
    ASSERT_EQ(dm.enemyActors.size(), 15u);  // stage 21: the first full formation

    int frames = 0;
    while (dm.gameStart && frames < 120 * 60) {
        harness->Frames(1);
        ++frames;
    }
    ASSERT_FALSE(dm.gameStart) << "the battle did not end in 120 s";

    std::ostringstream out;
    out << "frames " << frames << "\n";
    for (const auto* side : {&dm.mySelfActors, &dm.enemyActors}) {
        for (const auto& role : *side) {
            ASSERT_TRUE(role);
            const engine::Vector3 at = role->gameObject()->transform().localPosition();
            out << (role->isEnemy ? "enemy" : "player") << " cell " << role->brickIndex << " id "
                << role->roleData->ID << " life " << Fixed(role->life, 4) << " state " << StateName(*role)
                << " at " << Fixed(at.x, 3) << " " << Fixed(at.z, 3) << "\n";
        }
    }
    out << "record " << harness->Setting("USER_DATA").value_or("(none)") << "\n";
    harness->Seconds(2.1);
    engine::GameObject* over = harness->Find("Canvas/GameOverPage");
    ASSERT_NE(over, nullptr) << "no result page";
    const auto* result = over->GetComponent<GameOverPage>();
    ASSERT_NE(result, nullptr);
    out << "result win " << result->isWin << " damage " << Fixed(result->deamgePercent, 4) << "\n";
    const std::string replay = out.str();

    if (std::getenv("MUSTER_UPDATE_GOLDEN") != nullptr) {
        std::filesystem::create_directories(kGolden.parent_path());
        std::ofstream(kGolden, std::ios::binary) << replay;
        GTEST_SKIP() << "rewrote " << kGolden;
    }
    std::ifstream stored(kGolden, std::ios::binary);
    ASSERT_TRUE(stored) << "no stored replay at " << kGolden;
    const std::string expected((std::istreambuf_iterator<char>(stored)), std::istreambuf_iterator<char>());
    EXPECT_EQ(replay, expected);
}
