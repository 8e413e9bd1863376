// RunMode: a debug run (the in-game console, no advertisements) or a release run.
#pragma once

#include <cstdint>

enum class RunMode : int32_t { Debug = 0, Release = 1 };
