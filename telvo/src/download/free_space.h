// How many bytes a download may still add to the data folder's file system.
#pragma once

#include <sys/statvfs.h>

#include <cstdint>
#include <optional>

namespace telvo {

// The space the file system leaves to ordinary files: f_bavail blocks of f_frsize bytes. The
// blocks kept back for the system (f_bfree beyond f_bavail) stay with it even though this
// process may be root, as `df` shows them. nullopt when the file system cannot tell: one that
// reports no blocks at all (ramfs, a tmpfs mounted without a size limit, some FUSE file
// systems) or no block size. A product beyond 64 bits gives the largest value.
std::optional<std::uint64_t> free_space(const struct statvfs& st);

// free_space of the file system that holds the open folder `folder_fd`; nullopt when it cannot
// be asked.
std::optional<std::uint64_t> free_space_of(int folder_fd);

}  // namespace telvo
