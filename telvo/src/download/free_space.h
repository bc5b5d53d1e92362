// How many bytes a download may still add to the data folder's file system.
#pragma once

#include <sys/statvfs.h>

#include <cstdint>
#include <optional>
#include <string_view>

#include "platform/system_paths.h"

namespace telvo {

// The space the file system leaves to ordinary files: f_bavail blocks of f_frsize bytes. The
// blocks kept back for the system (f_bfree beyond f_bavail) stay with it even though this
// process may be root, as `df` shows them.
// A file system that reports no blocks at all and keeps its files in memory (`kind`, the f_type
// of statfs, is ramfs or tmpfs: a tmpfs mounted without a size limit) takes bytes until the
// machine's memory runs out: its room is `memory_available`, the bytes of memory the kernel
// counts as available.
// nullopt when the file system cannot tell: another one that reports no blocks (some FUSE file
// systems), one that reports no block size, or one in memory whose available memory is unknown.
// A product beyond 64 bits gives the largest value.
std::optional<std::uint64_t> free_space(const struct statvfs& st, std::uint32_t kind,
                                        std::optional<std::uint64_t> memory_available);

// The bytes of the MemAvailable line of /proc/meminfo's text ("MemAvailable:   1234 kB").
// nullopt when no line has that name or its value is not a count of kB; a count beyond 64 bits,
// in kB or in bytes, gives the largest value.
std::optional<std::uint64_t> parse_mem_available(std::string_view meminfo);

// free_space of the file system that holds the open folder `folder_fd`, with the memory
// available read from `paths.proc`/meminfo (none when that cannot be read); nullopt when the
// file system cannot be asked.
std::optional<std::uint64_t> free_space_of(int folder_fd, const SystemPaths& paths = {});

}  // namespace telvo
