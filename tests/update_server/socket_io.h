// Small POSIX socket helpers for the test update server: an owning descriptor, waits that a
// stop descriptor can interrupt, and a send that reports a vanished peer instead of raising
// SIGPIPE.
#pragma once

#include <chrono>
#include <string_view>

namespace telvo::testing {

// Owns one file descriptor; closes it when destroyed. Move-only.
class Fd {
  public:
    Fd() = default;
    explicit Fd(int fd) : fd_(fd) {}
    Fd(Fd&& other) noexcept : fd_(other.release()) {}
    Fd& operator=(Fd&& other) noexcept;
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    ~Fd();

    int get() const { return fd_; }
    bool valid() const { return fd_ >= 0; }
    int release();

  private:
    int fd_ = -1;
};

enum class WaitResult { kReady, kTimeout, kStopped };

// Waits until `fd` is readable, `stop_fd` becomes readable (kStopped), or `timeout` passes. A
// negative timeout waits without limit.
WaitResult wait_readable(int fd, int stop_fd, std::chrono::milliseconds timeout);

// Sleeps for `duration` unless `stop_fd` becomes readable first; false when stopped.
bool sleep_unless_stopped(int stop_fd, std::chrono::milliseconds duration);

// Sends every byte; false when the peer is gone or the socket failed.
bool send_all(int fd, std::string_view data);

}  // namespace telvo::testing
