#include "telvo/src/download/open_beneath.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>

namespace telvo {

UniqueFd open_folder_beneath(int base_fd, const std::filesystem::path& relative) {
    UniqueFd folder(::fcntl(base_fd, F_DUPFD_CLOEXEC, 0));
    for (const std::filesystem::path& part : relative) {
        if (part.empty()) continue;  // after a final separator
        if (!folder || part.has_root_path() || part == "..") return UniqueFd();
        // A link already standing under the name is left as it is and refused by the open.
        if (::mkdirat(folder.get(), part.c_str(), 0777) != 0 && errno != EEXIST) return UniqueFd();
        folder = UniqueFd(
            ::openat(folder.get(), part.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    }
    return folder;
}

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
