// AnalyticsCommand: `muster analytics status | tail [N]`, a look at the analytics queue of a data folder
// for testers and support. Reads the queue file only; never changes it and never uploads.
#pragma once

#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

namespace sdk {

// `args` are the words after `muster analytics`:
//   status     queue length, the oldest event's age, the last upload's result, events dropped at the cap
//   tail [N]   the last N (default 10) queued or sent events, oldest first, one JSON object a line
// Exit codes: 0 done, 1 no queue in that folder, 2 wrong arguments.
int RunAnalyticsCommand(const std::vector<std::string>& args, const std::filesystem::path& dataDir,
                        std::ostream& out, std::ostream& err, double nowUtcSeconds);

}  // namespace sdk
