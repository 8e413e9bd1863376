// LogFile: a copy of every log line in a file, rotated by size (muster.log, then muster.log.1 ..
// muster.log.N, the oldest dropped). The console keeps its own level; the file gets every line.
// Not a second log: lines are written through Log and only copied here.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

namespace engine {

struct LogFileOptions {
    std::filesystem::path directory;  // created when missing
    std::string name = "muster.log";
    std::uintmax_t maxBytes = 1024 * 1024;  // a file this big is rotated before the next line
    int keep = 3;                           // rotated files kept beside the current one
};

class LogFile {
  public:
    // Starts copying lines into directory/name. False, with the reason in *error, when the folder or
    // the file cannot be made; the log then goes on without a file. Opening again closes the old one.
    static bool Open(const LogFileOptions& options, std::string* error = nullptr);
    static void Close();
    static bool IsOpen();
    // The current file; empty when none is open.
    static std::filesystem::path Path();
};

// $XDG_STATE_HOME/muster when that is an absolute path, else ~/.local/state/muster; empty when
// neither can be told (no HOME).
std::filesystem::path DefaultLogDirectory();

}  // namespace engine
