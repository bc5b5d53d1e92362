// An exclusive lock that callers in several processes take around the same read, decide and
// write, so that each one starts from what the one before it left. The radio layer takes one
// beside its record.
#pragma once

#include <filesystem>

#include "common/result.h"
#include "common/unique_fd.h"

namespace telvo::radio {

// Opens `path`, creating it owner-only (0600) when it is missing, and waits for flock's
// exclusive lock on it: as long as another descriptor holds it, without a limit. The lock is
// held until the returned descriptor is closed. A link at `path` is never followed, and
// anything there but a regular file (a FIFO cannot make the caller wait) is refused. Error
// with the path and the system's reason.
Result<UniqueFd> lock_file(const std::filesystem::path& path);

}  // namespace telvo::radio
