/*
 * Checks the digests against known values, that hashing a file matches hashing the same bytes in
 * memory, and the case-insensitive comparison.
 */
#include "telvo/src/download/sha256_hex.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <string>

namespace telvo {
namespace {

TEST(Sha256Hex, KnownDigestsInUpperCase) {
    EXPECT_EQ(sha256_hex(std::string_view("")),
              "E3B0C44298FC1C149AFBF4C8996FB92427AE41E4649B934CA495991B7852B855");
    EXPECT_EQ(sha256_hex(std::string_view("abc")),
              "BA7816BF8F01CFEA414140DE5DAE2223B00361A396177A9CB410FF61F20015AD");
}

TEST(Sha256Hex, FileDigestEqualsBufferDigestAcrossReadSizes) {
    // Larger than one internal read, and not a multiple of it.
    std::string data(3 * (1 << 20) + 12345, '\0');
    // A varying byte pattern, so a chunk that is read twice, skipped or out of order changes the
    // digest.
    for (std::size_t i = 0; i < data.size(); ++i) data[i] = static_cast<char>(i * 131 % 251);
    char path[] = "/tmp/sha256_hex_testXXXXXX";
    const int fd = ::mkstemp(path);
    ASSERT_GE(fd, 0);
    ::unlink(path);
    ASSERT_EQ(::write(fd, data.data(), data.size()), static_cast<ssize_t>(data.size()));
    // The write left the file position at the end; this still works because sha256_hex_fd reads by
    // offset from byte 0.
    EXPECT_EQ(sha256_hex_fd(fd), sha256_hex(data));
    ::close(fd);
}

TEST(EqualIgnoringCase, ComparesHexDigitsOnly) {
    EXPECT_TRUE(equal_ignoring_case("ab12EF", "AB12ef"));
    EXPECT_FALSE(equal_ignoring_case("ab12", "ab13"));
    EXPECT_FALSE(equal_ignoring_case("ab", "abc"));
    EXPECT_FALSE(equal_ignoring_case("a[", "A{"));
}

}  // namespace
}  // namespace telvo
