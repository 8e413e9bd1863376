// ResetRegistry: every process-wide singleton puts its test reset here when it
// is first created, so one call puts the whole process back at its defaults and
// a new singleton cannot be left out of it. For tests and tools; the game never
// runs it.
#pragma once

#include <string>
#include <vector>

namespace engine {

// Resets run phase by phase; within a phase, the singleton created last is reset first.
enum class ResetPhase {
    StopWork = 0,  // work that could finish into the next test: transfers, tweens, queued calls
    Game = 1,      // game, host and sdk state
    Engine = 2,    // scenes, input, settings, rendering
    Assets = 3,    // loaded and mounted assets: others may still release theirs before
};

class ResetRegistry {
  public:
    using ResetFn = void (*)();

    // Once per `name`: a repeated call (a singleton created again after a reset) is ignored.
    static bool Register(const char* name, ResetPhase phase, ResetFn reset);
    // Runs every registered reset; a reset that creates another singleton does not run it again.
    static void RunAll();
    static bool IsRegistered(const char* name);
    static std::vector<std::string> Names();
};

}  // namespace engine

// One line in a singleton's creating function (GetInstance, State, ...): registers its reset the
// first time the function runs, costs one check after that.
// The flag's name is unique per use, so files compiled together in one batch do not clash.
#define MUSTER_REGISTER_RESET(name, phase, fn)                                                       \
    [[maybe_unused]] static const bool MUSTER_RESET_FLAG_NAME(musterResetRegistered_, __COUNTER__) = \
        ::engine::ResetRegistry::Register(name, ::engine::ResetPhase::phase, fn)
#define MUSTER_RESET_FLAG_NAME(prefix, counter) MUSTER_RESET_FLAG_JOIN(prefix, counter)
#define MUSTER_RESET_FLAG_JOIN(prefix, counter) prefix##counter
