// An exclusive lock that callers in several processes take around the same read, decide and
// write, so that each one starts from what the one before it left. The radio layer takes one
// beside its record.
#pragma once

#include <filesystem>
#include <utility>

#include "common/result.h"
#include "common/unique_fd.h"

namespace telvo::radio {

// A held flock lock, released when dropped. Released explicitly, not by closing the descriptor:
// a child that the process forked meanwhile holds a copy of the descriptor, and the lock would
// last as long as that copy.
class FileLock {
  public:
    explicit FileLock(UniqueFd fd) : fd_(std::move(fd)) {}
    FileLock(FileLock&&) noexcept = default;
    FileLock& operator=(FileLock&&) = delete;
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;
    ~FileLock();

  private:
    UniqueFd fd_;
};

// Opens `path`, creating it owner-only (0600) when it is missing, and waits for flock's
// exclusive lock on it: as long as another descriptor holds it, without a limit. A link at
// `path` is never followed, and anything there but an owner-only file of the effective user
// with one name (see why_not_owner_only) is refused; a FIFO cannot make the caller wait. Error
// with the path and the reason.
Result<FileLock> lock_file(const std::filesystem::path& path);

}  // namespace telvo::radio
