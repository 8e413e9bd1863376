// DataFolderLock: one running game per data folder. Two games writing one record in turn would each
// overwrite the other's progress. The lock is an flock on a file in the folder, so the kernel releases
// it when the holder exits or is killed; nothing stale is ever left behind. The settings command does
// not take it: it writes single keys through SQLite's own locking.
#pragma once

#include <filesystem>
#include <string>

namespace engine {

class DataFolderLock {
  public:
    DataFolderLock() = default;
    DataFolderLock(const DataFolderLock&) = delete;
    DataFolderLock& operator=(const DataFolderLock&) = delete;
    ~DataFolderLock();

    // Takes the lock of `dataDirectory` (creating the folder with mode 0700 when missing). False with
    // `problem` set when another process holds it (naming its process id) or the file cannot be made.
    bool Acquire(const std::filesystem::path& dataDirectory, std::string& problem);
    void Release();
    bool IsHeld() const { return fd >= 0; }

    // The lock file inside a data folder.
    static std::filesystem::path FileIn(const std::filesystem::path& dataDirectory);

  private:
    int fd = -1;
};

}  // namespace engine
