#include "platform/process/close_on_exec.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <climits>

namespace telvo::process {

int descriptor_limit() {
    rlimit limit{};
    // The call cannot fail for this resource; the kernel's default soft limit stands in.
    if (::getrlimit(RLIMIT_NOFILE, &limit) != 0) return 1024;
    if (limit.rlim_cur > static_cast<rlim_t>(INT_MAX)) return INT_MAX;
    return static_cast<int>(limit.rlim_cur);
}

void mark_close_on_exec_from(int first, int limit) {
    // Kernels before 5.11 refuse the flag (or lack the call); marking, unlike closing, keeps a
    // close-on-exec pipe that reports a failed exec to the parent usable.
    if (::close_range(static_cast<unsigned>(first), ~0U, CLOSE_RANGE_CLOEXEC) == 0) return;
    mark_each_close_on_exec(first, limit);
}

void mark_each_close_on_exec(int first, int limit) {
    // F_SETFD on a number that is not open fails with EBADF and changes nothing.
    for (int fd = first; fd < limit; ++fd) (void)::fcntl(fd, F_SETFD, FD_CLOEXEC);
}

}  // namespace telvo::process
