#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string_view>
#include <system_error>

#include "common/unique_fd.h"
#include "platform/process/close_on_exec.h"
#include "platform/process/processes.h"

extern char** environ;

namespace telvo::process {

namespace {

// A started program gets the standard descriptors and nothing of ours above them.
constexpr int kFirstNotInherited = STDERR_FILENO + 1;

Error os_error(const std::string& what, int err) { return Error{what + ": " + std::strerror(err)}; }

struct Pipe {
    UniqueFd read, write;
};

Result<Pipe> make_pipe() {
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) return os_error("pipe", errno);
    return Pipe{UniqueFd(fds[0]), UniqueFd(fds[1])};
}

// The kernel's mark on the link of an executable that was replaced or removed after the start.
constexpr std::string_view kDeletedMark = " (deleted)";

// The file name of the executable behind a /proc/<pid>/exe link, as it was when the process
// started.
std::optional<std::string> link_basename(const std::filesystem::path& link, std::error_code& ec) {
    const auto target = std::filesystem::read_symlink(link, ec);
    if (ec || target.empty()) return std::nullopt;
    std::string name = target.filename().string();
    if (name.ends_with(kDeletedMark)) name.resize(name.size() - kDeletedMark.size());
    if (name.empty()) return std::nullopt;
    return name;
}

std::optional<std::string> link_basename(const std::filesystem::path& link) {
    std::error_code ec;
    return link_basename(link, ec);
}

// The kernel's per-process flag (field 9 of /proc/<pid>/stat) that marks a kernel thread.
constexpr unsigned long kKernelThreadFlag = 0x00200000;  // PF_KTHREAD

// The short name from /proc/<pid>/stat, which every user may read: "pid (name) state ppid pgrp
// session tty_nr tpgid flags ...". A process that has ended and waits for its parent (a zombie)
// and a kernel thread run no executable and have none.
std::optional<std::string> short_name(const std::filesystem::path& process_dir) {
    std::ifstream in(process_dir / "stat", std::ios::binary);
    std::string stat;
    if (!in || !std::getline(in, stat)) return std::nullopt;
    // The name may hold any byte, parentheses and spaces included: it ends at the last ")".
    const std::size_t open = stat.find('(');
    const std::size_t close = stat.rfind(')');
    if (open == std::string::npos || close == std::string::npos || close <= open + 1 ||
        close + 2 >= stat.size()) {
        return std::nullopt;
    }
    std::istringstream fields(stat.substr(close + 2));
    char state = 0;
    long long ppid = 0, pgrp = 0, session = 0, tty = 0, tpgid = 0;
    unsigned long flags = 0;
    if (!(fields >> state >> ppid >> pgrp >> session >> tty >> tpgid >> flags)) return std::nullopt;
    if (state == 'Z' || state == 'X' || (flags & kKernelThreadFlag) != 0) return std::nullopt;
    return stat.substr(open + 1, close - open - 1);
}

// The file name of the first argument in /proc/<pid>/cmdline, which every user may read; empty
// for a process without a command line (a zombie, a kernel thread).
std::string first_argument(const std::filesystem::path& process_dir) {
    std::ifstream in(process_dir / "cmdline", std::ios::binary);
    std::string argument;
    if (!in || !std::getline(in, argument, '\0')) return {};
    const std::size_t slash = argument.rfind('/');
    return slash == std::string::npos ? argument : argument.substr(slash + 1);
}

pid_t wait_for(pid_t pid) {
    int status = 0;
    pid_t r;
    do {
        r = ::waitpid(pid, &status, 0);
    } while (r < 0 && errno == EINTR);
    return r;
}

// argv for exec: the strings stay owned by `args`.
std::vector<char*> make_argv(const std::string& program, const std::vector<std::string>& args) {
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    return argv;
}

// Reads both pipes to their end; the output of `keep` is returned, the other is dropped.
Result<std::string> drain(UniqueFd& keep, UniqueFd& drop) {
    std::string out;
    std::array<char, 16384> buf;
    std::array<pollfd, 2> fds{pollfd{keep.get(), POLLIN, 0}, pollfd{drop.get(), POLLIN, 0}};
    int open = 2;
    while (open > 0) {
        if (::poll(fds.data(), fds.size(), -1) < 0) {
            if (errno == EINTR) continue;
            return os_error("poll", errno);
        }
        for (std::size_t i = 0; i < fds.size(); ++i) {
            if (fds[i].fd < 0 || fds[i].revents == 0) continue;
            const ssize_t n = ::read(fds[i].fd, buf.data(), buf.size());
            if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
            if (n < 0) return os_error("read", errno);
            if (n == 0) {
                fds[i].fd = -1;
                --open;
            } else if (i == 0) {
                out.append(buf.data(), static_cast<std::size_t>(n));
            }
        }
    }
    return out;
}

class LinuxProcesses final : public Processes {
  public:
    explicit LinuxProcesses(SystemPaths paths) : paths_(std::move(paths)) {}

    std::optional<std::string> parent_image_name() override {
        return link_basename(paths_.proc / std::to_string(::getppid()) / "exe");
    }

    std::vector<ProcessImage> snapshot_images() override {
        std::vector<ProcessImage> images;
        std::error_code ec;
        std::filesystem::directory_iterator it(paths_.proc, ec);
        if (ec) return images;
        for (const auto& entry : it) {
            const std::string pid = entry.path().filename().string();
            if (pid.empty() || pid.find_first_not_of("0123456789") != std::string::npos) continue;
            std::error_code link_error;
            if (auto name = link_basename(entry.path() / "exe", link_error)) {
                images.push_back({std::move(*name), false});
            } else if (link_error == std::errc::permission_denied ||
                       link_error == std::errc::operation_not_permitted) {
                // Another user's process: it runs, only its executable is hidden from us.
                if (auto name = short_name(entry.path()))
                    images.push_back({std::move(*name), true, first_argument(entry.path())});
            }
        }
        return images;
    }

    std::optional<std::string> own_image_name() override {
        return link_basename(paths_.proc / "self" / "exe");
    }

    Result<std::string> run_captured(const std::string& program,
                                     const std::vector<std::string>& args) override {
        auto out = make_pipe();
        if (!out) return out.error();
        auto err = make_pipe();
        if (!err) return err.error();

        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
        posix_spawn_file_actions_adddup2(&actions, out->write.get(), 1);
        posix_spawn_file_actions_adddup2(&actions, err->write.get(), 2);
        // The child closes the rest with close_range, or one by one from /proc/self/fd where
        // the kernel lacks that call; when neither works, the program is not started.
        if (const int rc = ::posix_spawn_file_actions_addclosefrom_np(&actions, kFirstNotInherited);
            rc != 0) {
            posix_spawn_file_actions_destroy(&actions);
            return os_error("cannot start " + program, rc);
        }
        posix_spawnattr_t attr;
        posix_spawnattr_init(&attr);
        set_clean_signals(attr);

        auto argv = make_argv(program, args);
        pid_t pid = 0;
        const int rc = ::posix_spawnp(&pid, program.c_str(), &actions, &attr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        posix_spawnattr_destroy(&attr);
        if (rc != 0) return os_error("cannot start " + program, rc);

        out->write.reset();
        err->write.reset();
        auto text = drain(out->read, err->read);
        // Closing our ends first means a child still writing gets SIGPIPE instead of blocking.
        out->read.reset();
        err->read.reset();
        wait_for(pid);
        return text;
    }

    Status start_detached(const std::filesystem::path& path,
                          const std::vector<std::string>& args) override {
        std::error_code ec;
        std::filesystem::permissions(path, std::filesystem::perms::owner_exec,
                                     std::filesystem::perm_options::add, ec);
        if (ec) return Error{"cannot mark " + path.string() + " executable: " + ec.message()};

        auto report = make_pipe();
        if (!report) return report.error();
        const std::string program = path.string();
        auto argv = make_argv(program, args);
        sigset_t none;
        sigemptyset(&none);
        const int limit = descriptor_limit();

        // Double fork: the intermediate child is reaped at once, the grandchild is adopted by
        // init and never becomes our zombie. Only async-signal-safe calls after fork.
        const pid_t child = ::fork();
        if (child < 0) return os_error("fork", errno);
        if (child == 0) {
            ::setsid();
            const pid_t grandchild = ::fork();
            if (grandchild != 0) {
                int e = errno;
                if (grandchild < 0) (void)!::write(report->write.get(), &e, sizeof e);
                ::_exit(0);
            }
            ::sigprocmask(SIG_SETMASK, &none, nullptr);
            // Marked rather than closed: the report pipe must stay usable until exec.
            mark_close_on_exec_from(kFirstNotInherited, limit);
            ::execv(program.c_str(), argv.data());
            int e = errno;
            (void)!::write(report->write.get(), &e, sizeof e);
            ::_exit(127);
        }
        report->write.reset();
        wait_for(child);
        int child_errno = 0;
        ssize_t n;
        do {
            n = ::read(report->read.get(), &child_errno, sizeof child_errno);
        } while (n < 0 && errno == EINTR);
        if (n == sizeof child_errno) return os_error("cannot start " + program, child_errno);
        return Status::success();
    }

    bool is_elevated() override { return ::geteuid() == 0; }

  private:
    // The child starts with default signal handling and nothing blocked, whatever this
    // process has set up for itself.
    static void set_clean_signals(posix_spawnattr_t& attr) {
        sigset_t all, none;
        sigfillset(&all);
        sigemptyset(&none);
        posix_spawnattr_setsigdefault(&attr, &all);
        posix_spawnattr_setsigmask(&attr, &none);
        posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
    }

    SystemPaths paths_;
};

}  // namespace

std::shared_ptr<Processes> system_processes(const SystemPaths& paths) {
    return std::make_shared<LinuxProcesses>(paths);
}

}  // namespace telvo::process
