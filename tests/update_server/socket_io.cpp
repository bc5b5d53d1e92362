/*
 * Implements the owning descriptor and the poll-based helpers declared beside it. Every wait also
 * watches a stop descriptor, so one write to that descriptor can end all blocking waits.
 */
#include "tests/update_server/socket_io.h"

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>

namespace telvo::testing {

Fd& Fd::operator=(Fd&& other) noexcept {
    if (this != &other) {
        // The old descriptor goes to a temporary that closes it when this block ends, after the
        // new one has been taken over.
        Fd old(fd_);
        fd_ = other.release();
    }
    return *this;
}

Fd::~Fd() {
    if (fd_ >= 0) ::close(fd_);
}

int Fd::release() {
    const int fd = fd_;
    fd_ = -1;
    return fd;
}

WaitResult wait_readable(int fd, int stop_fd, std::chrono::milliseconds timeout) {
    pollfd fds[2] = {{fd, POLLIN, 0}, {stop_fd, POLLIN, 0}};
    const nfds_t count = fd >= 0 ? 2 : 1;
    // With no fd, as in sleep_unless_stopped, only stop_fd is polled. Either way fds[1] is the
    // stop entry.
    pollfd* first = fd >= 0 ? fds : fds + 1;
    const int ms = timeout.count() < 0 ? -1 : static_cast<int>(timeout.count());
    for (;;) {
        const int n = ::poll(first, count, ms);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return WaitResult::kStopped;
        if (n == 0) return WaitResult::kTimeout;
        // When both descriptors are ready, stop wins. A poll failure other than EINTR is also
        // reported as kStopped.
        if (fds[1].revents != 0) return WaitResult::kStopped;
        return WaitResult::kReady;
    }
}

bool sleep_unless_stopped(int stop_fd, std::chrono::milliseconds duration) {
    return wait_readable(-1, stop_fd, duration) == WaitResult::kTimeout;
}

bool send_all(int fd, std::string_view data) {
    while (!data.empty()) {
        const ssize_t n = ::send(fd, data.data(), data.size(), MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        data.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

}  // namespace telvo::testing
