#include "game/services/OnLineConfig.h"

#include "game/services/SDKLocalData.h"

const std::array<int32_t, 3>& OnLineConfig::CurrentPolicy() {
    return SDKLocalData::IsNatureUser() ? nature : buyer;
}

void OnLineConfig::ResetForTests() {
    startInsertTime = 25.0f;
    isShowInsert = 1;
    nature = {60, 60, 60};
    buyer = {60, 60, 60};
}
