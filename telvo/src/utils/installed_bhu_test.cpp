/*
 * Checks strip_line_breaks byte by byte, and read_installed_bhu both with a shell script posing as
 * powershell on PATH and with in-process Processes fakes. The cases cover storage, exit codes, the
 * exact argument list, repeated calls, a missing program and a concurrent store.
 */
#include "telvo/src/utils/installed_bhu.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "platform/process/processes_fake.h"
#include "tests/fixtures/fixture_tree.h"

namespace telvo {
namespace {

TEST(StripLineBreaks, RemovesOnlyCrAndLf) {
    struct Case {
        std::string in, out;
    } cases[] = {
        {"", ""},
        {"\r\n1.02.123.4\r\n\r\n", "1.02.123.4"},
        {"  1.02.123.4 \r\n", "  1.02.123.4 "},
        {"1.02.1.1\r\n1.02.2.2\r\n", "1.02.1.11.02.2.2"},
        {"\n\r\r\n", ""},
        {std::string("a\0b\tc", 5), std::string("a\0b\tc", 5)},
        {"\xff\xfe\r\n", "\xff\xfe"},
    };
    // Only CR and LF go: blanks, tabs, NUL and non-UTF-8 bytes stay, and two output lines run
    // together with no separator.
    for (const auto& c : cases) EXPECT_EQ(strip_line_breaks(c.in), c.out);
}

// A fake `powershell` on PATH that records its arguments and the number of runs.
class InstalledBhuTest : public ::testing::Test {
  protected:
    // The script appends one line to runs per start and writes each argument on its own line to
    // args. It prints noise to stderr, has printf expand printf_format and exits 1, so the tests
    // show that stderr and the exit code are ignored. printf_format sits inside single quotes and
    // must contain none.
    void powershell_prints(const std::string& printf_format) {
        tree.write_script("bin/powershell",
                          "#!/bin/sh\n"
                          "echo run >> \"" +
                              tree.path("runs").string() +
                              "\"\n"
                              "for a in \"$@\"; do printf '%s\\n' \"$a\"; done > \"" +
                              tree.path("args").string() +
                              "\"\n"
                              "echo 'reg: error' >&2\n"
                              "printf '" +
                              printf_format + "'\nexit 1\n");
    }
    int runs() const {
        std::ifstream in(tree.path("runs"));
        int n = 0;
        for (std::string line; std::getline(in, line);) ++n;
        return n;
    }

    testing::FixtureTree tree;
    // Replace mode leaves only the tree's bin folder on PATH, so no powershell is found until
    // powershell_prints writes the script.
    testing::ScopedPath path{tree.path("bin"), testing::ScopedPath::Mode::Replace};
    LocalInfo local;
};

TEST_F(InstalledBhuTest, StoresOutputWithoutLineBreaksWhateverTheExitCode) {
    // The doubled backslashes reach printf as \r and \n, which it turns into real CR and LF bytes.
    powershell_prints("\\r\\n1.02.123.4\\r\\n\\r\\n");
    EXPECT_EQ(read_installed_bhu(local), "1.02.123.4");
    EXPECT_EQ(*local.installed_bhu.get(), "1.02.123.4");
}

TEST_F(InstalledBhuTest, PassesTheExactArguments) {
    powershell_prints("");
    // Empty output is a stored result, not a failure.
    ASSERT_EQ(read_installed_bhu(local), "");
    std::ifstream in(tree.path("args"));
    std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(all,
              "-NoProfile\n-WindowStyle\nhidden\n-ExecutionPolicy\nbypass\n-Noninteractive\n"
              "-Command\n(reg query HKEY_LOCAL_MACHINE\\SOFTWARE\\OEM\\Pavrino2  /V AppVersion) "
              "-Split ' ' | Select-String -Pattern "
              "\"[0-9]{1,2}\\.[0-9]{2}\\.[0-9]{1,3}\\.[0-9]{1,2}\"\n");
}

TEST_F(InstalledBhuTest, TwoPiecesAreJoinedAndBlanksKept) {
    powershell_prints(" 1.02.1.1\\r\\n1.02.2.2 \\r\\n");
    EXPECT_EQ(read_installed_bhu(local), " 1.02.1.11.02.2.2 ");
}

TEST_F(InstalledBhuTest, SecondCallRunsNothing) {
    powershell_prints("1.02.123.4\\r\\n");
    ASSERT_EQ(read_installed_bhu(local), "1.02.123.4");
    // The script now prints another version, yet the stored first answer is returned and runs
    // stays at one.
    powershell_prints("9.99.999.9\\r\\n");
    EXPECT_EQ(read_installed_bhu(local), "1.02.123.4");
    EXPECT_EQ(runs(), 1);
}

TEST_F(InstalledBhuTest, MissingPowershellStoresNothingAndIsAskedAgain) {
    EXPECT_EQ(read_installed_bhu(local), std::nullopt);
    // A null pointer from get() means the cell is still unset.
    EXPECT_EQ(local.installed_bhu.get(), nullptr);
    powershell_prints("1.02.123.4\\r\\n");
    EXPECT_EQ(read_installed_bhu(local), "1.02.123.4");
}

TEST(InstalledBhu, ASetCellStartsNoProcess) {
    auto fake = std::make_shared<process::FakeProcesses>();
    fake->captured = std::string("1.02.3.4\r\n");
    LocalInfo local;
    // set returns true when it stores the first value.
    ASSERT_TRUE(local.installed_bhu.set("earlier"));
    EXPECT_EQ(read_installed_bhu(local, fake), "earlier");
    EXPECT_TRUE(fake->runs().empty());
}

// Stands for a second caller whose PowerShell run finishes while ours is still running.
class RacedProcesses final : public process::Processes {
  public:
    explicit RacedProcesses(LocalInfo& local) : local_(local) {}
    std::optional<std::string> parent_image_name() override { return std::nullopt; }
    std::vector<process::ProcessImage> snapshot_images() override { return {}; }
    std::optional<std::string> own_image_name() override { return std::nullopt; }
    Result<std::string> run_captured(const std::string&, const std::vector<std::string>&) override {
        local_.installed_bhu.set("1.02.1.1");
        return std::string("1.02.9.9\r\n");
    }
    Status start_detached(const std::filesystem::path&, const std::vector<std::string>&) override {
        return Status::success();
    }
    bool is_elevated() override { return false; }

  private:
    LocalInfo& local_;
};

TEST(InstalledBhu, FirstStoreWins) {
    LocalInfo local;
    EXPECT_EQ(read_installed_bhu(local, std::make_shared<RacedProcesses>(local)), "1.02.1.1");
    EXPECT_EQ(*local.installed_bhu.get(), "1.02.1.1");
}

}  // namespace
}  // namespace telvo
