// Compiled by a layer test with the table readers' include roots only: a game
// header outside game/data must not be found. MUSTER_PROBE_CONTROL leaves it
// out, which must compile.
#include "game/data/RoleData.h"
#include "game/data/TableReader.h"
#ifndef MUSTER_PROBE_CONTROL
#include "game/framework/ResourcesManager.h"
#endif
