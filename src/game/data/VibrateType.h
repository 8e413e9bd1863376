// VibrateType: the three vibration lengths the SDK diagnostics page asks the host for.
// The lengths themselves belong to NativeController.
#pragma once

#include <cstdint>

enum class VibrateType : int32_t { Short = 0, Medium = 1, Long = 2 };
