// Helpers shared by the files of ShowInfoPage; not for use outside them.
#pragma once

#include <cstdint>

#include "game/battle/Role.h"
#include "game/data/DataManager.h"

namespace show_info_page {

// The one cell the guidance of stages 1 and 2 lets the player pick up.
inline constexpr int32_t kGuideCell = 3;

inline DataManager& Dm() {
    return DataManager::GetInstance();
}
inline UserData& Ud() {
    return DataManager::GetInstance().ud;
}
inline bool IsMelee(const Role* role) {
    return role != nullptr && role->roleData != nullptr && role->roleData->type == 1;
}

}  // namespace show_info_page
