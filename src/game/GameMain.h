// RunGame: starts the game with the parsed options and runs it until it is
// closed. Returns the process exit code.
#pragma once

#include <filesystem>

#include "engine/app/CommandLine.h"

int RunGame(const engine::AppOptions& options, const std::filesystem::path& dataDirectory);
