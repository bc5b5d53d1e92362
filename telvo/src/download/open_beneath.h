// Opening the folders and files that are written below an open folder (the data folder), never
// through a symbolic link and never waiting on something that is no regular file.
#pragma once

#include <sys/types.h>

#include <filesystem>

#include "common/unique_fd.h"

namespace telvo {

// Opens the folder `relative` below the folder `base_fd`, creating every missing folder on the
// way, one component at a time. Returns an invalid descriptor when a component is a symbolic
// link or no folder, when one cannot be created or opened, or when `relative` is absolute or
// holds ".."; an empty `relative` gives `base_fd` itself (a new descriptor). A link planted
// inside the folder therefore never leads out of it. The descriptor only serves as the folder
// of further *at calls (O_PATH).
UniqueFd open_folder_beneath(int base_fd, const std::filesystem::path& relative);

// Opens `name` relative to the folder `dir_fd` with `flags` (O_CREAT creates it with `mode`).
// Returns an invalid descriptor when it cannot be opened, when `name` is a symbolic link, or
// when what it names is no regular file: a FIFO fails at once instead of blocking until a
// reader comes, and a device is never used. The descriptor returned blocks as usual.
UniqueFd open_regular_at(int dir_fd, const char* name, int flags, mode_t mode);

}  // namespace telvo
