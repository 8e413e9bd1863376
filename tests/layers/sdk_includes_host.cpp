// Compiled by a layer test with the sdk's and the engine's include roots: the
// host header must not be found. MUSTER_PROBE_CONTROL leaves it out, which must compile.
#include "engine/core/Log.h"
#ifndef MUSTER_PROBE_CONTROL
#include "host/HostActivity.h"
#endif
