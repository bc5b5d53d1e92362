#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>

#include "platform/process/processes.h"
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

TEST_F(ProcessesTest, OwnAndParentNamesComeFromProc) {
    EXPECT_EQ(procs->own_image_name(), std::filesystem::read_symlink("/proc/self/exe").filename());
    EXPECT_EQ(
        procs->parent_image_name(),
        std::filesystem::read_symlink("/proc/" + std::to_string(::getppid()) + "/exe").filename());
    auto images = procs->snapshot_images();
    EXPECT_NE(std::find(images.begin(), images.end(), ProcessImage{*procs->own_image_name()}),
              images.end());
}

TEST_F(ProcessesTest, AnotherUsersProcessCountsUnderItsShortName) {
    if (::geteuid() != 0) {
        ASSERT_TRUE(telvo::testing::tests_may_skip()) << "needs root to look at a process as "
                                                         "another user";
        GTEST_SKIP() << "needs root to look at a process as another user";
    }
    const std::string own = procs->own_image_name().value_or("");
    ASSERT_FALSE(own.empty());
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // As nobody, this process's parent (root's) cannot be inspected, yet it runs.
        if (::setgid(65534) != 0 || ::setuid(65534) != 0) ::_exit(2);
        const auto images = system_processes()->snapshot_images();
        const ProcessImage parent{own.substr(0, kShortNameBytes), true};
        ::_exit(std::find(images.begin(), images.end(), parent) != images.end() ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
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
