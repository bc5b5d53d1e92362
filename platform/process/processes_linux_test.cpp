#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "common/unique_fd.h"
#include "platform/process/processes.h"
#include "tests/descriptor_list/descriptor_listing.h"
#include "tests/fixtures/fixture_tree.h"
#include "tests/fixtures/may_skip.h"

namespace telvo::process {
namespace {

using ScriptsOnPath = testing::ScopedPath;

class ProcessesTest : public ::testing::Test {
  protected:
    testing::FixtureTree tree;
    std::shared_ptr<Processes> procs = system_processes();
};

TEST_F(ProcessesTest, RunCapturedKeepsStdoutDropsStderrIgnoresExitCode) {
    tree.write_script("bin/tool",
                      "#!/bin/sh\nprintf 'out:%s|' \"$@\"\necho noise >&2\n"
                      "read line && echo stdin-had-data\nexit 3\n");
    ScriptsOnPath path(tree.path("bin"));
    auto out = procs->run_captured("tool", {"a b", "c"});
    ASSERT_TRUE(out.ok()) << out.error().message;
    EXPECT_EQ(*out, "out:a b|out:c|");
}

TEST_F(ProcessesTest, RunCapturedReadsLargeOutputsOnBothStreams) {
    // Both pipes fill up far beyond their buffer; reading one at a time would deadlock.
    tree.write_script("bin/big",
                      "#!/bin/sh\nhead -c 1000000 /dev/zero | tr '\\0' e >&2\n"
                      "head -c 1000000 /dev/zero | tr '\\0' o\n");
    ScriptsOnPath path(tree.path("bin"));
    auto out = procs->run_captured("big", {});
    ASSERT_TRUE(out.ok());
    EXPECT_EQ(out->size(), 1000000u);
    EXPECT_EQ(out->find_first_not_of('o'), std::string::npos);
}

TEST_F(ProcessesTest, RunCapturedFailsForAMissingProgram) {
    ScriptsOnPath path(tree.path("bin"));
    EXPECT_FALSE(procs->run_captured("telvo-no-such-program", {}).ok());
}

TEST_F(ProcessesTest, StartDetachedMarksExecutableAndRunsInOwnSession) {
    // Written without the execute bit, as a download leaves it.
    tree.write("setup.exe",
               "#!/bin/sh\nps -o sid= -p $$ > \"$1.sid\"\necho \"$2\" > \"$1.tmp\"\n"
               "mv \"$1.tmp\" \"$1\"\n");
    const auto marker = tree.path("ran");
    Status s = procs->start_detached(tree.path("setup.exe"), {marker.string(), "/q"});
    ASSERT_TRUE(s.ok()) << s.error().message;
    struct stat st {};
    ASSERT_EQ(::stat(tree.path("setup.exe").c_str(), &st), 0);
    EXPECT_TRUE(st.st_mode & S_IXUSR);
    // The child is not ours to wait for: poll for its trace instead.
    for (int i = 0; i < 3000 && !std::filesystem::exists(marker); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    std::ifstream in(marker);
    std::string arg;
    std::getline(in, arg);
    EXPECT_EQ(arg, "/q");
    std::ifstream sid_in(marker.string() + ".sid");
    long sid = 0;
    sid_in >> sid;
    EXPECT_NE(sid, static_cast<long>(::getsid(0)));
    // No zombie is left: we have no child to reap.
    EXPECT_EQ(::waitpid(-1, nullptr, WNOHANG), -1);
}

TEST_F(ProcessesTest, StartDetachedReportsFailures) {
    EXPECT_FALSE(procs->start_detached(tree.path("missing.exe"), {}).ok());
    tree.write("notaprogram.exe",
               "\x7f"
               "ELFgarbage");
    EXPECT_FALSE(procs->start_detached(tree.path("notaprogram.exe"), {}).ok());
}

TEST_F(ProcessesTest, StartedProgramsInheritNothingAboveStandardError) {
    // Open across exec, as libcurl leaves its sockets.
    int pair[2];
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, pair), 0);
    const UniqueFd held(pair[0]), peer(pair[1]);
    ASSERT_EQ(::fcntl(held.get(), F_GETFD) & FD_CLOEXEC, 0);
    const auto lister = testing::list_descriptors_program();
    const auto list_file = tree.path("descriptors");

    const struct {
        const char* start;
        std::function<Result<std::string>()> list;
        std::vector<int> expected;
    } starts[] = {
        {"with captured output",
         [&] { return procs->run_captured(lister.string(), {}); },
         {0, 1, 2}},
        // The standard descriptors are this process's own.
        {"detached",
         [&]() -> Result<std::string> {
             const Status started = procs->start_detached(lister, {list_file.string()});
             if (!started) return started.error();
             return testing::wait_for_listing(list_file);
         },
         testing::standard_descriptors_open_here()},
    };
    for (const auto& s : starts) {
        const auto listing = s.list();
        ASSERT_TRUE(listing.ok()) << s.start << ": " << listing.error().message;
        EXPECT_EQ(testing::listed_numbers(*listing), s.expected) << s.start << ", listed:\n"
                                                                 << *listing;
    }
}

TEST_F(ProcessesTest, OwnAndParentNamesComeFromProc) {
    EXPECT_EQ(procs->own_image_name(), std::filesystem::read_symlink("/proc/self/exe").filename());
    EXPECT_EQ(
        procs->parent_image_name(),
        std::filesystem::read_symlink("/proc/" + std::to_string(::getppid()) + "/exe").filename());
    auto images = procs->snapshot_images();
    EXPECT_NE(std::find(images.begin(), images.end(), ProcessImage{*procs->own_image_name()}),
              images.end());
}

// A child process of the test, killed and reaped when the test ends however it ends.
class Child {
  public:
    explicit Child(pid_t pid) : pid_(pid) {}
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;
    ~Child() {
        if (pid_ <= 0) return;
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, nullptr, 0);
    }
    pid_t pid() const { return pid_; }

  private:
    pid_t pid_;
};

// Starts a child of this process that takes `name` as its short name and then waits to be
// killed or, with `then_end`, ends at once and stays a zombie until it is reaped. Returns once
// the child has its name (or has become a zombie).
pid_t start_renamed(const char* name, bool then_end) {
    int ready[2];
    if (::pipe(ready) != 0) return -1;
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::prctl(PR_SET_NAME, name);
        if (then_end) ::_exit(0);
        (void)!::write(ready[1], "r", 1);
        for (;;) ::pause();
    }
    ::close(ready[1]);
    char byte = 0;
    if (pid > 0 && !then_end) (void)!::read(ready[0], &byte, 1);
    ::close(ready[0]);
    siginfo_t info{};
    if (pid > 0 && then_end) ::waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOWAIT);
    return pid;
}

// The snapshot as the unprivileged user nobody takes it, to whom root's executables are hidden.
// Each image comes through a pipe as name, first argument and short-name mark, each ended by 0.
std::vector<ProcessImage> snapshot_as_nobody() {
    int pipe_fds[2];
    if (::pipe(pipe_fds) != 0) return {};
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(pipe_fds[0]);
        if (::setgid(65534) != 0 || ::setuid(65534) != 0) ::_exit(2);
        std::string out;
        for (const ProcessImage& image : system_processes()->snapshot_images()) {
            out += image.name + '\0' + image.first_argument + '\0' + (image.short_name ? "1" : "0");
            out += '\0';
        }
        for (std::size_t done = 0; done < out.size();) {
            const ssize_t n = ::write(pipe_fds[1], out.data() + done, out.size() - done);
            if (n <= 0) ::_exit(3);
            done += static_cast<std::size_t>(n);
        }
        ::_exit(0);
    }
    ::close(pipe_fds[1]);
    std::string in;
    char buf[4096];
    for (ssize_t n; (n = ::read(pipe_fds[0], buf, sizeof buf)) > 0;)
        in.append(buf, static_cast<std::size_t>(n));
    ::close(pipe_fds[0]);
    int status = 0;
    if (child < 0 || ::waitpid(child, &status, 0) != child || !WIFEXITED(status) ||
        WEXITSTATUS(status) != 0) {
        return {};
    }
    std::vector<std::string> fields;
    std::istringstream stream(in);
    for (std::string field; std::getline(stream, field, '\0');) fields.push_back(field);
    std::vector<ProcessImage> images;
    for (std::size_t i = 0; i + 2 < fields.size(); i += 3) {
        images.push_back({fields[i], fields[i + 2] == "1", fields[i + 1]});
    }
    return images;
}

TEST_F(ProcessesTest, AnotherUsersProcessesByShortNameAndFirstArgument) {
    if (::geteuid() != 0) {
        ASSERT_TRUE(telvo::testing::tests_may_skip()) << "needs root to look at processes as "
                                                         "another user";
        GTEST_SKIP() << "needs root to look at processes as another user";
    }
    const std::string own = procs->own_image_name().value_or("");
    ASSERT_FALSE(own.empty());
    std::ifstream cmdline("/proc/self/cmdline", std::ios::binary);
    std::string argument;
    std::getline(cmdline, argument, '\0');
    // The children share this process's command line.
    argument = std::filesystem::path(argument).filename().string();

    const Child renamed(start_renamed("fake) Z (name", false));
    const Child zombie(start_renamed("zombie-row", true));
    ASSERT_GT(renamed.pid(), 0);
    ASSERT_GT(zombie.pid(), 0);
    const std::vector<ProcessImage> images = snapshot_as_nobody();
    ASSERT_FALSE(images.empty());

    const struct {
        const char* what;
        std::string name;
        std::optional<ProcessImage> image;  // nullopt: the snapshot has none of that name
    } rows[] = {
        {"this process, run by root", own.substr(0, kShortNameBytes),
         ProcessImage{own.substr(0, kShortNameBytes), true, argument}},
        {"a short name holding a parenthesis and a state", "fake) Z (name",
         ProcessImage{"fake) Z (name", true, argument}},
        {"a zombie", "zombie-row", std::nullopt},
    };
    for (const auto& row : rows) {
        std::vector<ProcessImage> named;
        std::copy_if(images.begin(), images.end(), std::back_inserter(named),
                     [&](const ProcessImage& image) { return image.name == row.name; });
        if (row.image) {
            EXPECT_NE(std::find(named.begin(), named.end(), *row.image), named.end()) << row.what;
        } else {
            EXPECT_TRUE(named.empty()) << row.what;
        }
    }
}

// The short name and the parent's process id from a /proc/<pid>/stat line ("pid (name) state
// ppid ..."); nullopt when it cannot be read.
std::optional<std::pair<std::string, long>> name_and_parent(const std::filesystem::path& stat) {
    std::ifstream in(stat, std::ios::binary);
    std::string line;
    if (!in || !std::getline(in, line)) return std::nullopt;
    const std::size_t open = line.find('(');
    const std::size_t close = line.rfind(')');
    if (open == std::string::npos || close == std::string::npos || close < open)
        return std::nullopt;
    std::istringstream rest(line.substr(close + 1));
    char state = 0;
    long parent = -1;
    if (!(rest >> state >> parent)) return std::nullopt;
    return std::pair{line.substr(open + 1, close - open - 1), parent};
}

TEST_F(ProcessesTest, KernelThreadsAreLeftOutForAnotherUserToo) {
    if (::geteuid() != 0) {
        ASSERT_TRUE(telvo::testing::tests_may_skip()) << "needs root to look at processes as "
                                                         "another user";
        GTEST_SKIP() << "needs root to look at processes as another user";
    }
    // Every kernel thread is kthreadd (process 2 where the machine's first process is 1) or one
    // of its children. An unprivileged caller cannot read their executable links, as with
    // another user's processes, but they run no executable at all.
    const auto kthreadd = name_and_parent("/proc/2/stat");
    if (!kthreadd || kthreadd->first != "kthreadd") {
        ASSERT_TRUE(telvo::testing::tests_may_skip()) << "no kernel thread in this PID namespace";
        GTEST_SKIP() << "no kernel thread in this PID namespace";
    }
    std::vector<std::string> kernel_threads{kthreadd->first};
    for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
        const auto stat = name_and_parent(entry.path() / "stat");
        if (stat && stat->second == 2) kernel_threads.push_back(stat->first);
    }
    const std::vector<ProcessImage> images = snapshot_as_nobody();
    ASSERT_FALSE(images.empty());
    for (const ProcessImage& image : images) {
        EXPECT_EQ(std::find(kernel_threads.begin(), kernel_threads.end(), image.name),
                  kernel_threads.end())
            << "kernel thread " << image.name << " (first argument \"" << image.first_argument
            << "\") is listed";
    }
}

TEST_F(ProcessesTest, ProcFixtureDrivesTheNames) {
    tree.mkdir("proc/1");
    std::filesystem::create_symlink("/usr/bin/PVUService.exe", tree.path("proc/1/exe"));
    tree.mkdir("proc/42");
    std::filesystem::create_symlink("/opt/x/telvo", tree.path("proc/42/exe"));
    tree.mkdir("proc/43");  // a kernel thread or a zombie: no executable
    tree.write("proc/43/stat", "43 (telvo) Z 1 43 43 0 -1\n");
    tree.mkdir("proc/44");  // its executable was replaced after the start
    std::filesystem::create_symlink("/opt/x/telvo (deleted)", tree.path("proc/44/exe"));
    tree.mkdir("proc/self");
    std::filesystem::create_symlink("/opt/x/telvo (deleted)", tree.path("proc/self/exe"));
    auto fixture = system_processes(SystemPaths{"/sys", tree.path("proc")});
    auto images = fixture->snapshot_images();
    std::sort(images.begin(), images.end(),
              [](const ProcessImage& a, const ProcessImage& b) { return a.name < b.name; });
    EXPECT_EQ(images, (std::vector<ProcessImage>{{"PVUService.exe"}, {"telvo"}, {"telvo"}}));
    EXPECT_EQ(fixture->own_image_name(), "telvo");
}

TEST_F(ProcessesTest, ElevatedMeansEffectiveRoot) {
    EXPECT_EQ(procs->is_elevated(), ::geteuid() == 0);
}

}  // namespace
}  // namespace telvo::process
