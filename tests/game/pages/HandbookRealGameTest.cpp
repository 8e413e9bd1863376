// The handbook in the real game: the built page template over the shipped role table, opened once the
// loading page has read the tables. Every listed fighter gets a named card; a new player has only the
// first level of each line unlocked.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../support/RealGameFixture.h"
#include "engine/app/SceneLoader.h"
#include "engine/core/Log.h"
#include "engine/ui/Text.h"
#include "game/data/DataManager.h"
#include "game/framework/UIManager.h"
#include "game/pages/HandBookCell.h"
#include "game/pages/HandBookPage.h"

class HandbookInRealGame : public RealGameFixture {};

TEST_F(HandbookInRealGame, ListsEveryShippedCardWithItsName) {
    engine::LogCapture quiet;
    // The fixture starts the game without the app, which is what installs the scene loader.
    engine::InstallBuiltinSceneLoader();
    Start();
    DataManager& dm = DataManager::GetInstance();
    for (int frame = 0; frame < 600 && dm.GetRoleData().empty(); ++frame) harness->Frames(1);
    ASSERT_FALSE(dm.GetRoleData().empty()) << "the tables never loaded";
    if (UIManager::GetInstance().GetScenePageInfo("StartScene") == nullptr)
        UIManager::GetInstance().InitScene("StartScene");

    HandBookPage* page = UIManager::GetInstance().PushPage<HandBookPage>();
    ASSERT_NE(page, nullptr);
    ASSERT_TRUE(harness->Tap("Canvas/HandBookPage/panel/tabs/longToggle@")) << harness->LastFailure();
    harness->Frames(2);

    for (int type : {1, 2}) {
        SCOPED_TRACE(type == 1 ? "melee" : "ranged");
        std::size_t listed = 0;
        for (const auto& [id, row] : dm.GetRoleData())
            if (row.card && row.type == type) ++listed;
        std::vector<HandBookCell*> cells;
        for (engine::GameObject* child :
             (type == 1 ? page->shortSV : page->longSV)->content->gameObject()->Children())
            if (auto* cell = child->GetComponent<HandBookCell>()) cells.push_back(cell);
        ASSERT_EQ(cells.size(), listed);
        ASSERT_GE(cells.size(), 2u);
        for (HandBookCell* cell : cells) EXPECT_NE(cell->name->text(), "") << cell->rd->ID;
        EXPECT_TRUE(cells[0]->unlocked->activeSelf());
        EXPECT_TRUE(cells[1]->locked->activeSelf());
    }
}
