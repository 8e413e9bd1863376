/*
 * Guards a data folder with an exclusive flock on a file inside it. The open descriptor is the
 * lock: Acquire stores it on success, and Release or the destructor gives it up. The process id in
 * the file serves the error message and decides nothing.
 */
#include "engine/storage/DataFolderLock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace engine {

DataFolderLock::~DataFolderLock() {
    Release();
}

std::filesystem::path DataFolderLock::FileIn(const std::filesystem::path& dataDirectory) {
    return dataDirectory / "muster.lock";
}

bool DataFolderLock::Acquire(const std::filesystem::path& dataDirectory, std::string& problem) {
    Release();
    std::error_code ec;
    std::filesystem::create_directories(dataDirectory, ec);
    // Applies to an existing folder too. A failure here is not reported; if the folder is
    // unusable, the open below fails and says why.
    if (!ec) std::filesystem::permissions(dataDirectory, std::filesystem::perms::owner_all, ec);
    const std::filesystem::path file = FileIn(dataDirectory);
    // O_CLOEXEC keeps a program started with exec from inheriting the descriptor and holding the
    // lock after the game is gone.
    const int opened = ::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (opened < 0) {
        problem = "cannot open the lock file " + file.string() + ": " + std::strerror(errno);
        return false;
    }
    if (::flock(opened, LOCK_EX | LOCK_NB) != 0) {
        // Saved at once, since pread and close may overwrite errno.
        const int error = errno;
        char holder[32] = {};
        const ssize_t n = ::pread(opened, holder, sizeof holder - 1, 0);
        ::close(opened);
        if (error == EWOULDBLOCK) {
            std::string pid = n > 0 ? std::string(holder, static_cast<size_t>(n)) : std::string();
            while (!pid.empty() && (pid.back() == '\n' || pid.back() == ' ')) pid.pop_back();
            problem = "another game is already running on the data folder " + dataDirectory.string() +
                      (pid.empty() ? std::string() : " (process " + pid + ")");
        } else {
            problem = "cannot lock " + file.string() + ": " + std::strerror(error);
        }
        return false;
    }
    // The holder's process id, for the message the next game prints.
    const std::string pid = std::to_string(::getpid()) + "\n";
    // Emptied first so a shorter id leaves no digits of a longer one. A failed write is tolerated,
    // as the lock is already held.
    if (::ftruncate(opened, 0) == 0) {
        [[maybe_unused]] const ssize_t written = ::pwrite(opened, pid.data(), pid.size(), 0);
    }
    fd = opened;
    return true;
}

void DataFolderLock::Release() {
    if (fd < 0) return;
    ::flock(fd, LOCK_UN);
    ::close(fd);
    // Marks the lock as free, so a second Release cannot close a descriptor number that has been
    // reused.
    fd = -1;
}

}  // namespace engine
