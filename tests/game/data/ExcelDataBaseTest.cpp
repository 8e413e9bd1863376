// Tables kept as data assets: lookups by id after Init, defaults when absent.
#include <gtest/gtest.h>

#include <stdexcept>

#include "game/data/FunctionOpenExcelData.h"
#include "game/data/LevelConfigExcelData.h"

namespace {

// Checks that a data asset answers lookups from an index built by Init, not straight from its
// items list. Each test fills items by hand, calls Init and then queries by id, where an absent id
// gives null, an empty name or zero.
FunctionOpenExcelItem Item(int32_t id, std::string name, int32_t level) {
    FunctionOpenExcelItem item;
    item.id = id;
    item.name = std::move(name);
    item.level = level;
    return item;
}

}  // namespace

TEST(ExcelDataBase, LookupsAnswerFromTheItemsOfTheLastInit) {
    FunctionOpenExcelData table;
    table.items = {Item(1, "handbook", 3), Item(7, "wheel", 5)};
    EXPECT_EQ(table.GetItem(1), nullptr);  // nothing until Init
    table.Init();
    ASSERT_NE(table.GetItem(7), nullptr);
    EXPECT_EQ(table.GetName(7), "wheel");
    EXPECT_EQ(table.GetLevel(1), 3);
    EXPECT_EQ(table.GetName(2), "");
    EXPECT_EQ(table.GetLevel(2), 0);

    // Init must replace the earlier index, not add to it: id 1 disappears, and id 2, absent a
    // moment ago, now resolves.
    table.items = {Item(2, "plane", 4)};
    table.Init();
    EXPECT_EQ(table.GetItem(1), nullptr);
    EXPECT_EQ(table.GetName(2), "plane");

    LevelConfigExcelData levels;
    LevelConfigExcelItem level;
    level.id = 4;
    level.level_name = "Desert";
    levels.items = {level};
    levels.Init();
    EXPECT_EQ(levels.GetLevel_name(4), "Desert");
    EXPECT_EQ(levels.GetLevel_name(5), "");
}

TEST(ExcelDataBase, TwoItemsWithOneIdAreAnError) {
    FunctionOpenExcelData table;
    table.items = {Item(1, "a", 1), Item(1, "b", 2)};
    EXPECT_THROW(table.Init(), std::logic_error);
    // The first item was indexed before the throw, so id 1 still answers with its name.
    EXPECT_EQ(table.GetName(1), "a");
}
