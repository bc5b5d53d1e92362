#include "platform/radio/file_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>

#include <cerrno>
#include <string>
#include <utility>

#include "common/os_error.h"
#include "platform/radio/owner_only_file.h"

namespace telvo::radio {

FileLock::~FileLock() {
    // Nothing is left to do when unlocking fails; the descriptor is closed all the same.
    if (fd_.valid()) (void)::flock(fd_.get(), LOCK_UN);
}

Result<FileLock> lock_file(const std::filesystem::path& path) {
    // Read-only is enough to lock, and nothing is ever written. Non-blocking, so that a FIFO
    // put in its place cannot hold the caller; flock does not look at the flag.
    UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK,
                       S_IRUSR | S_IWUSR));
    if (!fd.valid()) return os_error("open the lock", path, errno);
    struct stat st {};
    if (::fstat(fd.get(), &st) != 0) return os_error("stat the lock", path, errno);
    // The lock is held to the record's rules: a file at its name that this layer could not
    // have created was put there by someone else, who could hold it or remove it.
    if (const auto why = why_not_owner_only(st)) {
        return Error{"the lock " + path.string() + " " + std::string(*why)};
    }
    while (::flock(fd.get(), LOCK_EX) != 0) {
        if (errno != EINTR) return os_error("lock", path, errno);
    }
    return FileLock(std::move(fd));
}

}  // namespace telvo::radio
