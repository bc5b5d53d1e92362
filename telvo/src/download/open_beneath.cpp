#include "telvo/src/download/open_beneath.h"

#include <fcntl.h>
#include <sys/stat.h>

namespace telvo {

UniqueFd open_regular_at(int dir_fd, const char* name, int flags, mode_t mode) {
    // O_NONBLOCK keeps a FIFO under the name from holding the open; regular files ignore it.
    UniqueFd fd(::openat(dir_fd, name, flags | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK, mode));
    if (!fd) return fd;
    struct stat st {};
    if (::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode)) return UniqueFd();
    const int status = ::fcntl(fd.get(), F_GETFL);
    if (status < 0 || ::fcntl(fd.get(), F_SETFL, status & ~O_NONBLOCK) != 0) return UniqueFd();
    return fd;
}

}  // namespace telvo
