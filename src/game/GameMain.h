// RunGame: starts the game with the parsed options and runs it until it is
// closed. Returns the process exit code. StartGame is the same start without
// the app's set-up, for the test harness.
#pragma once

#include <filesystem>

#include "engine/app/CommandLine.h"

// Registers every component type the game's templates and scenes name (once per process).
void RegisterGameComponents();
// Loads the start scene and starts the game in the running app (or test harness).
void StartGame();

int RunGame(const engine::AppOptions& options, const std::filesystem::path& dataDirectory);
