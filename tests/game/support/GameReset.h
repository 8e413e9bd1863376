// Puts every game singleton back to its start state, so one test case cannot leak state into the next.
// Test code only; add a line to GameReset.cpp for every new singleton.
#pragma once

namespace game_test {
void ResetGameSingletons();
}
