/*
 * Refreshes the shared superAdTime from the current advertising policy on every call.
 */
#include "game/data/GlobalData.h"

#include "game/services/OnLineConfig.h"

float GlobalData::GetSuperAdTime() {
    superAdTime = static_cast<float>(OnLineConfig::CurrentPolicy()[2]);
    return superAdTime;
}
