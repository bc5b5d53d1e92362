/*
 * Implements the write buffer. write() flushes first whenever the new data would not fit beside
 * what is held. It then either copies the data in or, when the data is at least the buffer's size,
 * sends it straight through write_all, which loops over the system write call until every byte is
 * out.
 */
#include "telvo/src/download/buffered_file_writer.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

namespace telvo {

BufferedFileWriter::BufferedFileWriter(int fd, std::size_t capacity) : fd_(fd), buffer_(capacity) {}

Status BufferedFileWriter::write(std::span<const char> data) {
    // Flushing before any direct write keeps file order. With capacity 8192, 100 bytes held and
    // 8192 bytes given, the 100 go out first, then the 8192 directly.
    if (used_ + data.size() > buffer_.size()) {
        Status flushed = flush();
        if (!flushed) return flushed;
    }
    if (data.size() >= buffer_.size()) return write_all(data.data(), data.size());
    std::memcpy(buffer_.data() + used_, data.data(), data.size());
    used_ += data.size();
    return Status::success();
}

Status BufferedFileWriter::flush() {
    if (used_ == 0) return Status::success();
    Status written = write_all(buffer_.data(), used_);
    // Like a failed write, a failed flush gives up the buffered bytes: retrying later would
    // write them after whatever came next.
    used_ = 0;
    return written;
}

Status BufferedFileWriter::write_all(const char* data, std::size_t size) {
    while (size > 0) {
        const ssize_t n = ::write(fd_, data, size);
        if (n < 0) {
            // A write interrupted by a signal is simply repeated with the same bytes.
            if (errno == EINTR) continue;
            return Error{std::string("write failed: ") + std::strerror(errno)};
        }
        // The system may take fewer bytes than asked; the rest is sent on the next turn.
        data += n;
        size -= static_cast<std::size_t>(n);
    }
    return Status::success();
}

}  // namespace telvo
