// TipsType: the button layout of the tips page.
#pragma once

#include <cstdint>

enum class TipsType : int32_t { OK = 0, OK_Cancel = 1 };
