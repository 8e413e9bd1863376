// SimSession: one simulated player on the real game. Boots the game headless on a data folder of its own
// (never the player's), then plays stage after stage through the main page's own handlers, the real
// battle and the real result pages, the way a person would tap. One session per process: the game's
// singletons are process-wide. Not the command line (SimulateCommand) nor a strategy (SimProfile).
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

class SimProfile;

struct SimStageResult {
    int32_t stage = 0;
    int32_t attempts = 0;      // battles fought on the stage, the won one included
    bool won = false;          // false: the run gave up on this stage
    double goldBefore = 0.0;   // saved gold when the stage was first shown
    double goldAfter = 0.0;    // saved gold back on the board after the win (rewards paid)
    double shortPrice = 0.0;   // price of the next melee fighter on the next stage
    double longPrice = 0.0;    // price of the next ranged fighter on the next stage
    int64_t playerScore = 0;   // sum of `fight` over the board in the last battle
    int64_t enemyScore = 0;    // the same over the enemies
    double battleSeconds = 0;  // game seconds of the last battle
    double playSeconds = 0;    // a person's seconds on the stage, all attempts, videos included
    int32_t videos = 0;        // rewarded videos watched on the stage
    int32_t bought = 0;        // fighters bought with gold on the stage
    int32_t topShort = 0;      // highest melee and ranged level on the board at the last battle
    int32_t topLong = 0;
};

struct SimRunPlan {
    std::string tables = "103";  // "103" (groups a, c, d) or "101" (group b)
    int32_t firstStage = 1;      // stages before it are played but not reported
    int32_t lastStage = 100;
    uint64_t seed = 1;
    int32_t maxAttempts = 12;           // a stage not won after this many battles ends the run
    std::filesystem::path packageFile;  // empty: the game's default (indata beside the binary)
};

class SimSession {
  public:
    // `onStage` hears every reported stage as soon as it is settled.
    using StageSink = std::function<void(const SimStageResult&)>;

    // Plays plan.firstStage..plan.lastStage (from stage 1) with `profile`. False with `error` set when the
    // game could not start or got stuck; the stages settled before that have been reported.
    static bool Run(const SimRunPlan& plan, const SimProfile& profile, const StageSink& onStage,
                    std::string& error);
};
