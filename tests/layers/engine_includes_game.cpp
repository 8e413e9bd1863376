// Compiled by a layer test with the engine's include roots only: the game
// header must not be found. MUSTER_PROBE_CONTROL leaves it out, which must compile.
#include "engine/core/Log.h"
#ifndef MUSTER_PROBE_CONTROL
#include "game/data/GameConfig.h"
#endif
