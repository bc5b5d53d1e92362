#include "telvo/src/download/free_space.h"

#include <linux/magic.h>
#include <sys/vfs.h>

#include <algorithm>
#include <charconv>
#include <fstream>
#include <sstream>
#include <string>
#include <system_error>

namespace telvo {
namespace {

constexpr std::string_view kMemAvailable = "MemAvailable:";

bool in_memory(std::uint32_t kind) { return kind == RAMFS_MAGIC || kind == TMPFS_MAGIC; }

std::optional<std::string> read_text(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) return std::nullopt;
    std::ostringstream text;
    text << in.rdbuf();
    if (in.bad()) return std::nullopt;
    return std::move(text).str();
}

}  // namespace

std::optional<std::uint64_t> free_space(const struct statvfs& st, std::uint32_t kind,
                                        std::optional<std::uint64_t> memory_available) {
    if (st.f_blocks == 0) {
        // Where the memory available is unknown (no /proc, or one that hides it), the file
        // system cannot tell either: refusing would pause every package for good with a reason
        // no freed space can change, while going on still writes nothing past the size the
        // server announced.
        if (in_memory(kind)) return memory_available;
        return std::nullopt;
    }
    const std::uint64_t unit = st.f_frsize;
    if (unit == 0) return std::nullopt;
    const std::uint64_t blocks = st.f_bavail;
    if (blocks > UINT64_MAX / unit) return UINT64_MAX;
    return blocks * unit;
}

std::optional<std::uint64_t> parse_mem_available(std::string_view meminfo) {
    while (!meminfo.empty()) {
        const std::size_t end = meminfo.find('\n');
        std::string_view line = meminfo.substr(0, end);
        meminfo.remove_prefix(end == std::string_view::npos ? meminfo.size() : end + 1);
        if (!line.starts_with(kMemAvailable)) continue;

        line.remove_prefix(kMemAvailable.size());
        line.remove_prefix(std::min(line.find_first_not_of(' '), line.size()));
        std::uint64_t kb = 0;
        const auto [digits_end, ec] = std::from_chars(line.data(), line.data() + line.size(), kb);
        if (digits_end == line.data()) return std::nullopt;
        if (ec == std::errc::result_out_of_range) kb = UINT64_MAX;
        line.remove_prefix(static_cast<std::size_t>(digits_end - line.data()));
        if (line != " kB") return std::nullopt;
        if (kb > UINT64_MAX / 1024) return UINT64_MAX;
        return kb * 1024;
    }
    return std::nullopt;
}

std::optional<std::uint64_t> free_space_of(int folder_fd, const SystemPaths& paths) {
    struct statvfs st {};
    struct statfs fs {};
    if (::fstatvfs(folder_fd, &st) != 0 || ::fstatfs(folder_fd, &fs) != 0) return std::nullopt;
    // The kinds are 32-bit magic numbers; f_type is a signed word on some architectures.
    const auto kind = static_cast<std::uint32_t>(fs.f_type);
    // Only a file system in memory that reports no size needs the memory available.
    std::optional<std::uint64_t> memory;
    if (st.f_blocks == 0 && in_memory(kind)) {
        const std::optional<std::string> meminfo = read_text(paths.proc / "meminfo");
        if (meminfo) memory = parse_mem_available(*meminfo);
    }
    return free_space(st, kind, memory);
}

}  // namespace telvo
