// The real game for benches: the app (headless, or windowed on SDL's offscreen driver), the built
// content, a fresh data folder, the start scene to the board, then battles of a full board of fifteen
// against the largest enemy formation of the tables (stage 21, twelve fighters).
#pragma once

#include <filesystem>
#include <memory>
#include <string>

#include "engine/app/App.h"

namespace bench {

struct RealGameOptions {
    bool headless = true;
    int width = 540;
    int height = 960;
};

class RealGame {
  public:
    // Throws std::runtime_error when the app cannot start (no GL for a windowed run).
    explicit RealGame(const RealGameOptions& options = {});
    ~RealGame();
    RealGame(const RealGame&) = delete;
    RealGame& operator=(const RealGame&) = delete;

    // One frame of the app: events, update, drawing, swap.
    void Frame() { app.StepFrame(); }
    // Frames until the board page is open; false after `maxFrames`.
    bool RunToBoard(int maxFrames = 100000);
    // The board page open and interactive (its play button can be pressed).
    bool BoardReady() const;
    // Puts the full board on stage 21 and presses play; false (with `error`) when the battle did not start.
    bool StartBattle();
    // Frames until the battle is settled; the number of frames, or -1 when it did not end in `maxFrames`.
    int RunBattle(int maxFrames = 120 * 60);
    // After a battle: frames until the result page is up, then back to the board for the next one.
    bool BackToBoard();
    static bool BattleRunning();

    engine::App& App() { return app; }
    const std::string& error() const { return lastError; }

  private:
    bool Command(const std::string& line);
    // A release run shows interstitials between battles, over everything: closed as a player would,
    // once its close button shows. True when none is up (any more).
    bool CloseAdvertisement();

    engine::App app;
    std::filesystem::path dataDir;
    std::string lastError;
};

// Resident set size of this process in bytes (0 when it cannot be read).
long long ResidentBytes();

}  // namespace bench
