#include "platform/process/close_on_exec.h"

#include <fcntl.h>
#include <sys/eventfd.h>

#include <gtest/gtest.h>

#include "common/unique_fd.h"

namespace telvo::process {
namespace {

bool closes_on_exec(const UniqueFd& fd) { return (::fcntl(fd.get(), F_GETFD) & FD_CLOEXEC) != 0; }

TEST(CloseOnExec, MarksFromTheFirstDescriptorUpAndLeavesTheOnesBelow) {
    const struct {
        const char* way;
        void (*mark)(int first, int limit);
    } ways[] = {
        {"one call where the kernel has it", mark_close_on_exec_from},
        {"one by one, as on an older kernel", mark_each_close_on_exec},
    };
    for (const auto& way : ways) {
        // Both open across exec, as libcurl leaves its sockets.
        const UniqueFd below(::eventfd(0, 0));
        ASSERT_TRUE(below.valid());
        const UniqueFd first(::fcntl(below.get(), F_DUPFD, below.get() + 1));
        ASSERT_TRUE(first.valid());
        ASSERT_FALSE(closes_on_exec(first));
        // Whatever else this test process holds above `first` is marked too, which only keeps
        // it from the programs the process starts.
        way.mark(first.get(), descriptor_limit());
        EXPECT_TRUE(closes_on_exec(first)) << way.way;
        EXPECT_FALSE(closes_on_exec(below)) << way.way;
    }
}

}  // namespace
}  // namespace telvo::process
