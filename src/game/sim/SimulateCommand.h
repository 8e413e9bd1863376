// SimulateCommand: `muster simulate ...`, the balance simulator's command line. Parses the options,
// runs every (tables, profile, seed) combination in a child process of its own (at most --jobs at a
// time), draws a progress bar on stderr, prints one line a stage and the totals, and writes the CSV and
// the gnuplot chart. Not the play itself (SimSession).
#pragma once

#include <cstdint>
#include <iosfwd>
#include <optional>
#include <string>
#include <vector>

struct SimulateOptions {
    std::vector<std::string> tables{"103"};
    std::vector<std::string> profiles{"greedy"};
    std::vector<uint64_t> seeds{1};
    int32_t firstStage = 1;
    int32_t lastStage = 100;
    int32_t jobs = 1;
    int32_t maxAttempts = 12;
    std::optional<int32_t> failOver;  // exit 3 when a stage needs more attempts than this
    std::optional<std::string> csv;
    std::optional<std::string> plot;
    std::optional<std::string> package;
    bool quiet = false;  // no per-stage lines, only the totals
};

struct SimulateParse {
    SimulateOptions options;
    std::string error;  // empty on success
    bool help = false;
};

// The words after "simulate".
SimulateParse ParseSimulateArgs(const std::vector<std::string>& args);
std::string SimulateUsage();

// Exit code: 0; 1 when a run failed or a stage was not won; 2 for bad options; 3 with --fail-over.
int RunSimulateCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);
