/*
 * Reads and writes the kernel's small attribute files through descriptors closed on exec, and
 * retries any read or write that a signal interrupts. Reading fills a buffer of `limit` bytes
 * until end of file and keeps only what arrived. Writing loops until every byte is taken.
 */
#include "platform/radio/attribute_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "common/os_error.h"
#include "common/unique_fd.h"

namespace telvo::radio {

std::string read_attribute_file(const std::filesystem::path& file, std::size_t limit) {
    UniqueFd fd(::open(file.c_str(), O_RDONLY | O_CLOEXEC));
    if (!fd.valid()) return {};
    // The buffer is sized to `limit` up front, so a longer file is cut: with limit 4096 and a
    // 5000-byte file, reading stops once 4096 bytes are in.
    std::string text(limit, '\0');
    std::size_t used = 0;
    while (used < text.size()) {
        const ssize_t n = ::read(fd.get(), text.data() + used, text.size() - used);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return {};  // a folder opens, and fails here
        if (n == 0) break;
        used += static_cast<std::size_t>(n);
    }
    text.resize(used);
    return text;
}

Status write_attribute_file(const std::filesystem::path& file, std::string_view text) {
    // Never created: a radio's attribute that is missing belongs to a radio that has gone.
    UniqueFd fd(::open(file.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC));
    if (!fd.valid()) return os_error("open", file, errno);
    while (!text.empty()) {
        const ssize_t n = ::write(fd.get(), text.data(), text.size());
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return os_error("write", file, errno);
        // A write that takes no byte would loop forever, so it is reported as EIO.
        if (n == 0) return os_error("write", file, EIO);
        text.remove_prefix(static_cast<std::size_t>(n));
    }
    return Status::success();
}

}  // namespace telvo::radio
