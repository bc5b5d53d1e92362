/*
 * Tests the file-name rules and the efivarfs backend against a temporary folder laid out like
 * firmware/efi/efivars. In that folder each variable is a plain file of four little-endian
 * attribute bytes followed by its data. SetUp creates a fresh folder per test and TearDown removes
 * it. Each test checks the result by reading the raw file, or by checking the buffer a read fills.
 */
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/firmware/efivarfs_name.h"
#include "platform/firmware/firmware_variables.h"
#include "tests/fixtures/may_skip.h"

namespace telvo::firmware {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

constexpr std::string_view kGuid = "{9f33f85c-13ca-4fd1-9c4a-96217722c593}";
// What efivarfs_file_name gives for OemMagicVariable and kGuid: the name, a dash and the GUID
// without braces.
constexpr std::string_view kFile = "OemMagicVariable-9f33f85c-13ca-4fd1-9c4a-96217722c593";

class EfivarfsTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // The process id and the test name keep concurrent runs and tests apart; remove_all clears
        // what an interrupted run left behind.
        root_ = fs::temp_directory_path() /
                ("efivars_test_" + std::to_string(::getpid()) + "_" +
                 ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(root_);
        fs::create_directories(dir());
        // The backend appends firmware/efi/efivars to the first path, which is where dir() points.
        vars_ = make_system_firmware_variables(SystemPaths{root_, root_ / "proc"});
    }
    void TearDown() override { fs::remove_all(root_); }

    fs::path dir() const { return root_ / "firmware/efi/efivars"; }
    void put_file(std::string_view name, const Bytes& content) {
        std::ofstream out(dir() / name, std::ios::binary);
        out.write(reinterpret_cast<const char*>(content.data()),
                  static_cast<std::streamsize>(content.size()));
    }
    Bytes file(std::string_view name) const {
        std::ifstream in(dir() / name, std::ios::binary);
        return Bytes(std::istreambuf_iterator<char>(in), {});
    }

    fs::path root_;
    std::unique_ptr<FirmwareVariables> vars_;
};

TEST(EfivarfsName, StripsTheBracesOfTheGuid) {
    EXPECT_EQ(efivarfs_file_name("OemMagicVariable", kGuid), std::string(kFile));
}

TEST(EfivarfsName, RefusesNamesThatLeaveTheFolderAndMalformedGuids) {
    for (std::string_view name : {"", ".", "..", "a/b", "../x"}) {
        EXPECT_FALSE(efivarfs_file_name(name, kGuid)) << name;
    }
    // No braces, too short, a '/' where a hex digit belongs, and an 'x' in a dash position.
    for (std::string_view guid :
         {"9f33f85c-13ca-4fd1-9c4a-96217722c593", "{9f33f85c}",
          "{9f33f85c-13ca-4fd1-9c4a-96217722c59/}", "{9f33f85c-13ca-4fd1x9c4a-96217722c593}"}) {
        EXPECT_FALSE(efivarfs_file_name("A", guid)) << guid;
    }
}

TEST_F(EfivarfsTest, ReadSkipsTheAttributeBytes) {
    // Attributes 7 and then three data bytes; buffer[3] staying 0 shows that only the three are
    // copied.
    put_file(kFile, {7, 0, 0, 0, 0xAA, 0xBB, 0xCC});
    std::array<std::uint8_t, 8> buffer{};
    ASSERT_EQ(vars_->get_variable("OemMagicVariable", kGuid, buffer), 3u);
    EXPECT_EQ(buffer[0], 0xAA);
    EXPECT_EQ(buffer[2], 0xCC);
    EXPECT_EQ(buffer[3], 0);
}

TEST_F(EfivarfsTest, ReadGivesZeroAndLeavesTheBufferForUnusableVariables) {
    struct Case {
        const char* what;
        Bytes content;
    };
    // With a 4-byte buffer the backend reads at most 4+4+1 = 9 bytes; the last case yields 9, that
    // is 5 data bytes, which is more than 4 and therefore refused.
    const Case cases[] = {
        {"missing", {}},
        {"attributes only", {7, 0, 0, 0}},
        {"truncated attributes", {7, 0}},
        {"one byte too long", {7, 0, 0, 0, 1, 2, 3, 4, 5}},
    };
    for (const auto& c : cases) {
        fs::remove(dir() / kFile);
        if (std::string_view(c.what) != "missing") put_file(kFile, c.content);
        std::array<std::uint8_t, 4> buffer{9, 9, 9, 9};
        EXPECT_EQ(vars_->get_variable("OemMagicVariable", kGuid, buffer), 0u) << c.what;
        EXPECT_EQ(buffer, (std::array<std::uint8_t, 4>{9, 9, 9, 9})) << c.what;
    }
}

// Here 8 bytes are read, giving 4 data bytes, which is not more than the buffer's 4.
TEST_F(EfivarfsTest, ReadFillsABufferOfExactlyTheVariablesSize) {
    put_file(kFile, {7, 0, 0, 0, 1, 2, 3, 4});
    std::array<std::uint8_t, 4> buffer{};
    EXPECT_EQ(vars_->get_variable("OemMagicVariable", kGuid, buffer), 4u);
}

TEST_F(EfivarfsTest, WriteKeepsTheAttributesAndReplacesTheData) {
    // 0x27 carries a bit outside the named ones, which must survive. The 4 old data bytes shrink
    // to 2, which needs the truncation after the write.
    put_file(kFile, {0x27, 0, 0, 0, 1, 2, 3, 4});
    const Bytes data = {9, 8};
    ASSERT_TRUE(vars_->set_variable("OemMagicVariable", kGuid, data));
    EXPECT_EQ(file(kFile), (Bytes{0x27, 0, 0, 0, 9, 8}));
}

TEST_F(EfivarfsTest, WriteDropsTheAppendBitSoTheDataIsReplaced) {
    // 0x47 includes the append bit 0x40; clearing it leaves 0x07.
    put_file(kFile, {0x47, 0, 0, 0, 1});
    ASSERT_TRUE(vars_->set_variable("OemMagicVariable", kGuid, Bytes{2}));
    EXPECT_EQ(file(kFile), (Bytes{0x07, 0, 0, 0, 2}));
}

TEST_F(EfivarfsTest, WriteCreatesAMissingVariableWithDefaultAttributes) {
    // With no file, the backend opens with O_CREAT|O_EXCL and writes attributes 7, which is
    // kDefaultAttributes.
    ASSERT_TRUE(vars_->set_variable("OemMagicVariable", kGuid, Bytes{5}));
    EXPECT_EQ(file(kFile), (Bytes{0x07, 0, 0, 0, 5}));
}

TEST_F(EfivarfsTest, WriteRefusesEmptyDataAndBadNames) {
    put_file(kFile, {7, 0, 0, 0, 1});
    // Both calls are refused before any open, so the file stays byte for byte the same.
    EXPECT_FALSE(vars_->set_variable("OemMagicVariable", kGuid, Bytes{}));
    EXPECT_FALSE(vars_->set_variable("../OemMagicVariable", kGuid, Bytes{1}));
    EXPECT_EQ(file(kFile), (Bytes{7, 0, 0, 0, 1}));
}

TEST_F(EfivarfsTest, WriteDoesNotFollowSymlinks) {
    const fs::path target = root_ / "elsewhere";
    // Relative to dir(), this path lands on root_/elsewhere, which is the symlink's target.
    put_file("../../../elsewhere", {7, 0, 0, 0, 1});
    fs::create_symlink(target, dir() / kFile);
    EXPECT_FALSE(vars_->set_variable("OemMagicVariable", kGuid, Bytes{2}));
    std::ifstream in(target, std::ios::binary);
    EXPECT_EQ(Bytes(std::istreambuf_iterator<char>(in), {}), (Bytes{7, 0, 0, 0, 1}));
}

int inode_flags(const fs::path& path, int* flags) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return -1;
    const int rc = ::ioctl(fd, FS_IOC_GETFLAGS, flags);
    // errno is saved across close() so the caller can still tell EPERM apart from other failures.
    const int error = errno;
    ::close(fd);
    errno = error;
    return rc;
}

int set_inode_flags(const fs::path& path, int flags) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return -1;
    const int rc = ::ioctl(fd, FS_IOC_SETFLAGS, &flags);
    const int error = errno;
    ::close(fd);
    errno = error;
    return rc;
}

// efivarfs marks most variables immutable. Where the test's folder has no such flag (a file
// system without inode flags) there is nothing to lift: the write must simply land. Without the
// privilege to set it the test cannot run, which fails it where nothing may skip.
TEST_F(EfivarfsTest, WriteLiftsTheImmutableFlagAndRestoresIt) {
    put_file(kFile, {7, 0, 0, 0, 1, 2});
    int flags = 0;
    // EPERM means the privilege is missing. Any other failure means the file system has no inode
    // flags, so the write only has to land.
    if (inode_flags(dir() / kFile, &flags) != 0 ||
        set_inode_flags(dir() / kFile, flags | FS_IMMUTABLE_FL) != 0) {
        if (errno == EPERM) {
            ASSERT_TRUE(telvo::testing::tests_may_skip()) << "cannot set the immutable flag: needs "
                                                             "CAP_LINUX_IMMUTABLE (root)";
            GTEST_SKIP() << "cannot set the immutable flag: needs CAP_LINUX_IMMUTABLE (root)";
        }
        const Status written = vars_->set_variable("OemMagicVariable", kGuid, Bytes{3, 4});
        ASSERT_TRUE(written) << written.error().message;
        EXPECT_EQ(file(kFile), (Bytes{7, 0, 0, 0, 3, 4}));
        return;
    }
    // The flags are read after the write, to see whether the flag was restored.
    const Status written = vars_->set_variable("OemMagicVariable", kGuid, Bytes{3, 4});
    int after = 0;
    ASSERT_EQ(inode_flags(dir() / kFile, &after), 0);
    set_inode_flags(dir() / kFile, after & ~FS_IMMUTABLE_FL);  // let TearDown remove it
    // Asserted only after the flag is cleared, because a failing ASSERT returns at once.
    ASSERT_TRUE(written) << written.error().message;
    EXPECT_NE(after & FS_IMMUTABLE_FL, 0);
    EXPECT_EQ(file(kFile), (Bytes{7, 0, 0, 0, 3, 4}));
}

}  // namespace
}  // namespace telvo::firmware
