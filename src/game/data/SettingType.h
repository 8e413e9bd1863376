// SettingType: the three player switches kept in the stored settings (music,
// sound effects, vibration). Reading and writing them is the game state hub's job.
#pragma once

#include <cstdint>

enum class SettingType : int32_t { Sound = 0, Effect = 1, Vibrate = 2 };
