// Opening files below an open folder for what is written there, never through a symbolic link
// and never waiting on something that is no regular file.
#pragma once

#include <sys/types.h>

#include "telvo/src/download/unique_fd.h"

namespace telvo {

// Opens `name` relative to the folder `dir_fd` with `flags` (O_CREAT creates it with `mode`).
// Returns an invalid descriptor when it cannot be opened, when `name` is a symbolic link, or
// when what it names is no regular file: a FIFO fails at once instead of blocking until a
// reader comes, and a device is never used. The descriptor returned blocks as usual.
UniqueFd open_regular_at(int dir_fd, const char* name, int flags, mode_t mode);

}  // namespace telvo
