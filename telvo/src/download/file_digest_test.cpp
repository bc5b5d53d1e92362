/*
 * Tests the digest of a growing file against sha256_hex of the same bytes. The cases cover bytes
 * present before the digest starts, many appends of varying size, bytes appended without a grew()
 * call, an empty file, and a digest dropped without finish().
 */
#include "telvo/src/download/file_digest.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "telvo/src/download/sha256_hex.h"

namespace telvo {
namespace {

class FileDigestTest : public ::testing::Test {
  protected:
    void SetUp() override {
        char path[] = "/tmp/file_digest_testXXXXXX";
        // mkstemp fills in the XXXXXX and opens the file; unlinking it at once leaves only the
        // descriptor, which TearDown closes.
        fd = ::mkstemp(path);
        ASSERT_GE(fd, 0);
        ::unlink(path);
    }
    void TearDown() override { ::close(fd); }
    void append(const std::string& bytes) {
        ASSERT_EQ(::write(fd, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    }
    int fd = -1;
};

TEST_F(FileDigestTest, FollowsAGrowingFile) {
    append("prefix already there;");
    FileDigest digest(fd);
    std::string all = "prefix already there;";
    for (int i = 0; i < 200; ++i) {
        // Sizes are i*997 mod 70000: 0 bytes for i 0, 69790 for i 70, 787 for i 71, so empty and
        // large appends are both covered.
        const std::string piece(static_cast<std::size_t>(i * 997 % 70'000), static_cast<char>(i));
        append(piece);
        all += piece;
        digest.grew();
    }
    EXPECT_EQ(digest.finish(), sha256_hex(all));
}

// finish() alone must pick up bytes that no grew() announced, since it reads to the end before
// stopping.
TEST_F(FileDigestTest, BytesWrittenWithoutNoticeBeforeFinishCount) {
    FileDigest digest(fd);
    append("late bytes");
    EXPECT_EQ(digest.finish(), sha256_hex(std::string_view("late bytes")));
}

TEST_F(FileDigestTest, AnEmptyFile) {
    FileDigest digest(fd);
    EXPECT_EQ(digest.finish(), sha256_hex(std::string_view("")));
}

// The destructor must finish and join the worker; the test passes by ending without hanging or
// aborting.
TEST_F(FileDigestTest, DroppingWithoutFinishEnds) {
    append("x");
    FileDigest digest(fd);
    digest.grew();
}

}  // namespace
}  // namespace telvo
