// Unpacking a downloaded ZIP package into the data folder.
#pragma once

#include <filesystem>
#include <vector>

#include "telvo/src/utils/settings.h"

namespace telvo {

struct UnzipResult {
    // Every entry was written under the data folder.
    bool ok = false;
    // The files created, in writing order (folders excluded); on failure the files of the
    // entries finished before the one that failed.
    std::vector<std::filesystem::path> written;
};

// Unpacks every entry of the package into `data_folder`, in central-directory order, streaming
// each through a small buffer. Stops at the first entry that is encrypted, has a bad local
// header, uses a method other than stored, Deflate, bzip2 or Zstandard, carries a name that
// would leave the data folder or whose way there passes a symbolic link, whose path in the data
// folder is PATH_MAX bytes or longer (nothing could open it by that path), whose target is the
// package itself (by device and inode) or something other than a regular file (a link, a FIFO, a
// device; never waited on), or whose data does not match its CRC-32 and size. The entries
// finished before a failure stay; the failing entry's own file is removed; the package itself is
// never changed. Existing files are replaced.
UnzipResult unzip_package(const std::filesystem::path& package,
                          const std::filesystem::path& data_folder = DATA_FOLDER);

}  // namespace telvo
