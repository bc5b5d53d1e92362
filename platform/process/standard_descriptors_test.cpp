#include "platform/process/standard_descriptors.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>

namespace telvo::process {
namespace {

// What a program started with standard input and output closed sees after the call, as the
// exit code of a child process: 0 when all is as it should be, else the number of the check.
int closed_input_and_output_child() {
    struct stat err_before {};
    if (::fstat(2, &err_before) != 0) return 10;
    ::close(0);
    ::close(1);
    occupy_closed_standard_descriptors();
    // The next file opened does not become standard input or output.
    const int next = ::open("/dev/null", O_RDWR);
    if (next < 3) return 1;
    // Using them fails as it did while they were closed.
    char byte = 0;
    if (::write(1, "x", 1) != -1 || errno != EBADF) return 2;
    if (::read(0, &byte, 1) != -1 || errno != EBADF) return 3;
    // An open descriptor is left as it was.
    struct stat err_after {};
    if (::fstat(2, &err_after) != 0 || err_after.st_ino != err_before.st_ino ||
        err_after.st_dev != err_before.st_dev) {
        return 4;
    }
    return 0;
}

TEST(StandardDescriptors, ClosedOnesAreOccupiedAndStillFail) {
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) ::_exit(closed_input_and_output_child());
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

}  // namespace
}  // namespace telvo::process
