// Puts every game singleton back to its start state, so one test case cannot leak state into the next.
// Test code only; a singleton takes part by registering its reset (engine/core/ResetRegistry.h).
#pragma once

namespace game_test {
void ResetGameSingletons();
}
