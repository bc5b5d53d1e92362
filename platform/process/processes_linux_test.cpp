#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>

#include "platform/process/processes.h"
#include "tests/fixtures/fixture_tree.h"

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
    auto names = procs->snapshot_image_names();
    EXPECT_NE(std::find(names.begin(), names.end(), *procs->own_image_name()), names.end());
}

TEST_F(ProcessesTest, ProcFixtureDrivesTheNames) {
    tree.mkdir("proc/1");
    std::filesystem::create_symlink("/usr/bin/PVUService.exe", tree.path("proc/1/exe"));
    tree.mkdir("proc/42");
    std::filesystem::create_symlink("/opt/x/telvo", tree.path("proc/42/exe"));
    tree.mkdir("proc/43");  // a process we may not inspect
    tree.mkdir("proc/self");
    std::filesystem::create_symlink("/opt/x/telvo", tree.path("proc/self/exe"));
    auto fixture = system_processes(SystemPaths{"/sys", tree.path("proc")});
    auto names = fixture->snapshot_image_names();
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"PVUService.exe", "telvo"}));
    EXPECT_EQ(fixture->own_image_name(), "telvo");
}

TEST_F(ProcessesTest, ElevatedMeansEffectiveRoot) {
    EXPECT_EQ(procs->is_elevated(), ::geteuid() == 0);
}

}  // namespace
}  // namespace telvo::process
