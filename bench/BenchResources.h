// Where the bench binaries find the built game: builtin/ (scenes, page templates, fonts) and the
// content package, in the build folder the benches were built in.
#pragma once

#include <filesystem>

namespace bench {

std::filesystem::path BuildDir();
// Points the engine's built-in resources at the build's builtin/ (with the fonts).
void UseBuiltResources();

}  // namespace bench
