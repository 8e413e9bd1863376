/*
 * Checks when a reset callback gets registered, in which order the callbacks run, and what happens
 * when one of them creates a further singleton. Each callback writes a line to a shared journal,
 * and the tests compare those lines with the expected order. Registrations outlast a test while
 * the journal does not, so each test clears the journal first and uses names of its own.
 */
#include "engine/core/ResetRegistry.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <string>
#include <vector>

namespace {

std::vector<std::string>& ResetJournal() {
    static std::vector<std::string> lines;
    return lines;
}

// The journal's lines among `names`: resets registered by other cases run too when the cases share
// a process.
std::vector<std::string> JournalOf(const std::vector<std::string>& names) {
    std::vector<std::string> kept;
    for (const std::string& line : ResetJournal())
        if (std::find(names.begin(), names.end(), line) != names.end()) kept.push_back(line);
    return kept;
}

// A singleton as an engine module writes one: its reset is registered the first time it is built.
struct Probe {
    int value = 0;
    static Probe& Get() {
        // The callback calls Get() again, so running a reset passes through this registration a
        // second time and must not add another entry.
        MUSTER_REGISTER_RESET("test.Probe", Game, [] {
            Get().value = 0;
            ResetJournal().push_back("Probe");
        });
        static Probe probe;
        return probe;
    }
};

// Another, first built by a reset of the registry.
struct LateProbe {
    int value = 0;
    static LateProbe& Get() {
        MUSTER_REGISTER_RESET("test.LateProbe", Game, [] {
            Get().value = 0;
            ResetJournal().push_back("LateProbe");
        });
        static LateProbe probe;
        return probe;
    }
};

}  // namespace

TEST(ResetRegistry, ASingletonIsResetOnceItWasCreatedAndNeverBefore) {
    ResetJournal().clear();
    // Holds only as long as nothing earlier in the process has called Probe::Get().
    EXPECT_FALSE(engine::ResetRegistry::IsRegistered("test.Probe"))
        << "nothing registers before its first use";
    Probe::Get().value = 5;
    Probe::Get().value = 6;  // a second use adds no second reset
    engine::ResetRegistry::RunAll();
    EXPECT_EQ(Probe::Get().value, 0);
    EXPECT_EQ(JournalOf({"Probe"}), std::vector<std::string>{"Probe"});
}

TEST(ResetRegistry, PhasesRunInOrderAndTheLatestCreatedIsResetFirstWithinAPhase) {
    ResetJournal().clear();
    using engine::ResetPhase;
    using engine::ResetRegistry;
    ResetRegistry::Register("test.assets", ResetPhase::Assets, [] { ResetJournal().push_back("assets"); });
    ResetRegistry::Register("test.gameEarly", ResetPhase::Game,
                            [] { ResetJournal().push_back("gameEarly"); });
    ResetRegistry::Register("test.engine", ResetPhase::Engine, [] { ResetJournal().push_back("engine"); });
    ResetRegistry::Register("test.gameLate", ResetPhase::Game, [] { ResetJournal().push_back("gameLate"); });
    ResetRegistry::Register("test.stop", ResetPhase::StopWork, [] { ResetJournal().push_back("stop"); });
    // The name alone identifies a reset: this call differs in phase and callback, yet the first
    // registration stays, so "gameEarly" still runs in the Game phase.
    ResetRegistry::Register("test.gameEarly", ResetPhase::StopWork,
                            [] { ResetJournal().push_back("again"); });
    ResetRegistry::RunAll();
    // Registered as assets, gameEarly, engine, gameLate, stop. The phases run StopWork, Game,
    // Engine, Assets, and within Game the later gameLate comes before gameEarly.
    const std::vector<std::string> expected{"stop", "gameLate", "gameEarly", "engine", "assets"};
    EXPECT_EQ(JournalOf(expected), expected);
    EXPECT_EQ(std::count(ResetJournal().begin(), ResetJournal().end(), "again"), 0)
        << "a known name is registered once";
}

TEST(ResetRegistry, AResetThatCreatesAnotherSingletonNeitherDeadlocksNorResetsItTwice) {
    ResetJournal().clear();
    engine::ResetRegistry::Register("test.creator", engine::ResetPhase::Game, [] {
        ResetJournal().push_back("creator");
        LateProbe::Get().value = 9;  // first built here, during the run
    });
    engine::ResetRegistry::RunAll();
    // LateProbe registers while the run is under way, so its reset waits for the next run and the
    // value 9 survives this one.
    EXPECT_EQ(JournalOf({"creator", "LateProbe"}), std::vector<std::string>{"creator"});
    EXPECT_TRUE(engine::ResetRegistry::IsRegistered("test.LateProbe"));
    ResetJournal().clear();
    engine::ResetRegistry::RunAll();
    // LateProbe registered after the creator, so it is reset first: its value goes to 0, then the
    // creator sets 9. In the opposite order 0 would remain.
    EXPECT_EQ(LateProbe::Get().value, 9) << "the creator sets it again after the probe's own reset";
    EXPECT_EQ(JournalOf({"creator", "LateProbe"}), (std::vector<std::string>{"LateProbe", "creator"}));
}
