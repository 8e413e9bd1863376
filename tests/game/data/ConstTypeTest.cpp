// The fixed cell orders and values the board and pages rely on.
#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "game/data/ConstType.h"
#include "game/data/GlobalData.h"
#include "game/data/SettingType.h"
#include "game/data/TipsType.h"

namespace {

// Rows in the given order, each from its middle cell outward: middle, one
// below, one above, then the two ends, lower first.
std::vector<int32_t> MiddleOutward(std::initializer_list<int> rows) {
    std::vector<int32_t> order;
    for (int row : rows) {
        const int first = row * 5 + 1;
        for (int offset : {2, 1, 3, 0, 4}) order.push_back(first + offset);
    }
    return order;
}

}  // namespace

TEST(ConstType, EmptyCellOrdersFillEachRowFromItsMiddle) {
    const std::vector<int32_t> far(ConstType::emptyPriorityFar.begin(), ConstType::emptyPriorityFar.end());
    const std::vector<int32_t> near(ConstType::emptyPriorityNear.begin(), ConstType::emptyPriorityNear.end());
    EXPECT_EQ(far, MiddleOutward({0, 1, 2}));   // back row first: the first recruit lands on cell 3
    EXPECT_EQ(near, MiddleOutward({2, 1, 0}));  // front row first: cell 13
}

TEST(ConstType, SharedValuesAreTheOnesTheGameUses) {
    EXPECT_STREQ(ConstType::BUTTON_SOUND_EFFECT, "Audio/click.wav");
    EXPECT_STREQ(ConstType::BG_MUSIC, "Audio/Music/Music.mp3");
    EXPECT_EQ(ConstType::nearLowestId, 101);
    EXPECT_EQ(ConstType::farLowestId, 201);
    EXPECT_EQ(GlobalData::superAdTime, 60.0f);
    EXPECT_EQ(GlobalData::maxHour, 10);
    EXPECT_EQ(static_cast<int32_t>(SettingType::Vibrate), 2);
    EXPECT_EQ(static_cast<int32_t>(TipsType::OK_Cancel), 1);
}
