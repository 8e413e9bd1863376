// SettingsCommand: `muster settings ...`, a small command line over the stored
// settings of a data directory, for players, testers and scripts. Not used by
// the running game; it opens the same database file the game does.
#pragma once

#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

namespace engine {

// Exit codes of RunSettingsCommand.
inline constexpr int kSettingsExitOk = 0;
inline constexpr int kSettingsExitAbsent = 1;    // get / delete of a key that is not stored
inline constexpr int kSettingsExitUsage = 2;     // unknown verb, wrong arguments, value not of its type
inline constexpr int kSettingsExitDatabase = 3;  // the database cannot be opened or saved

// `args` are the words after `muster settings`:
//   list                              one `KEY TYPE VALUE` line per key, sorted by key; TYPE is
//                                     int, float or string; floats read back exactly; a backslash,
//                                     newline or carriage return is written \\, \n, \r, and a space
//                                     in a key \x20, so every entry stays one line
//   get KEY                           the raw value and a newline
//   set KEY int|float|string VALUE    stores and saves
//   delete KEY                        deletes and saves
//   help                              the usage on `out`
// Uses the process's StoredSettings on SettingsDatabaseIn(dataDir) and closes it before returning.
// list, get and delete on a data directory without a database create nothing.
int RunSettingsCommand(const std::vector<std::string>& args, const std::filesystem::path& dataDir,
                       std::ostream& out, std::ostream& err);

}  // namespace engine
