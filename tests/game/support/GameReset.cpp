#include "GameReset.h"

#include "engine/core/ResetRegistry.h"

namespace game_test {

// Every singleton put its reset in the registry when it was first created; the registry knows the
// order (work that could finish into the next test stops first, the assets go last).
void ResetGameSingletons() {
    engine::ResetRegistry::RunAll();
}

}  // namespace game_test
