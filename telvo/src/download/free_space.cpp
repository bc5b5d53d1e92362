#include "telvo/src/download/free_space.h"

namespace telvo {

std::optional<std::uint64_t> free_space(const struct statvfs& st) {
    const std::uint64_t unit = st.f_frsize;
    if (st.f_blocks == 0 || unit == 0) return std::nullopt;
    const std::uint64_t blocks = st.f_bavail;
    if (blocks > UINT64_MAX / unit) return UINT64_MAX;
    return blocks * unit;
}

std::optional<std::uint64_t> free_space_of(int folder_fd) {
    struct statvfs st {};
    if (::fstatvfs(folder_fd, &st) != 0) return std::nullopt;
    return free_space(st);
}

}  // namespace telvo
