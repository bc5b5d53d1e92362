// PVUService.exe: stands in for the companion application's service, the one parent telvo
// accepts. Runs its arguments as a child (found on PATH), passes the standard handles through,
// and exits with the child's exit code (128 + signal number when a signal ended it).
//
//   PVUService.exe telvo query --all
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace {

pid_t child = -1;

// Lets a test runner's SIGTERM or SIGINT reach the program under test.
void forward(int sig) {
    if (child > 0) ::kill(child, sig);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s program [args...]\n", argv[0]);
        return 2;
    }
    struct sigaction action {};
    action.sa_handler = forward;
    sigemptyset(&action.sa_mask);
    ::sigaction(SIGTERM, &action, nullptr);
    ::sigaction(SIGINT, &action, nullptr);

    child = ::fork();
    if (child < 0) {
        std::perror("fork");
        return 127;
    }
    if (child == 0) {
        ::execvp(argv[1], argv + 1);
        std::fprintf(stderr, "%s: cannot start %s: %s\n", argv[0], argv[1], std::strerror(errno));
        ::_exit(127);
    }
    int status = 0;
    while (::waitpid(child, &status, 0) < 0) {
        if (errno != EINTR) return 127;
    }
    if (WIFEXITED(status)) return WEXITSTATUS(status);
    if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
    return 127;
}
