#include "platform/process/standard_descriptors.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <array>
#include <cerrno>

namespace telvo::process {
namespace {

// What a program started with the marked standard descriptors closed sees after the call, as
// the exit code of a child process: 0 when all is as it should be, else the number of the
// check (plus ten times the descriptor it concerns).
int started_with_closed_child(const std::array<bool, 3>& closed) {
    std::array<struct stat, 3> before{};
    for (int fd = 0; fd <= 2; ++fd) {
        if (!closed[fd] && ::fstat(fd, &before[fd]) != 0) return 10 * fd + 1;
    }
    for (int fd = 0; fd <= 2; ++fd) {
        if (closed[fd]) ::close(fd);
    }
    occupy_closed_standard_descriptors();
    // The next file opened does not take the number of a standard descriptor.
    const int next = ::open("/dev/null", O_RDWR);
    if (next < 3) return 2;
    for (int fd = 0; fd <= 2; ++fd) {
        if (closed[fd]) {
            // Using it fails as it did while it was closed.
            char byte = 0;
            const ssize_t used = fd == 0 ? ::read(fd, &byte, 1) : ::write(fd, "x", 1);
            if (used != -1 || errno != EBADF) return 10 * fd + 3;
        } else {
            // An open descriptor is left as it was.
            struct stat after {};
            if (::fstat(fd, &after) != 0 || after.st_ino != before[fd].st_ino ||
                after.st_dev != before[fd].st_dev) {
                return 10 * fd + 4;
            }
        }
    }
    return 0;
}

TEST(StandardDescriptors, ClosedOnesAreOccupiedAndStillFail) {
    struct Case {
        const char* what;
        std::array<bool, 3> closed;
    };
    const Case cases[] = {
        {"input and output closed", {true, true, false}},
        {"error closed alone", {false, false, true}},
    };
    for (const Case& c : cases) {
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) ::_exit(started_with_closed_child(c.closed));
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFEXITED(status)) << c.what;
        EXPECT_EQ(WEXITSTATUS(status), 0) << c.what;
    }
}

}  // namespace
}  // namespace telvo::process
