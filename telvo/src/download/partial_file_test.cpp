/*
 * Tests the staleness rule on fixed times, then PartialFile in a temporary folder. It checks
 * naming, creating, appending, emptying, reusing a held file, preferring and setting aside a final
 * file, deleting old partial files, refusing symlinks, and failing on an unusable folder. Each
 * fixture test builds its files first with plain streams, then calls open_partial_file and reads
 * the results back from disk.
 */
#include "telvo/src/download/partial_file.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <fstream>
#include <optional>
#include <sstream>

#include "telvo/src/download/download_limits.h"
#include "telvo/src/download/testing/temp_dir.h"

namespace telvo {
namespace {

namespace fs = std::filesystem;

void write_file(const fs::path& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

std::string read_file(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

// Sets both the access and modification time to `seconds`, which is all the stale check reads.
void set_mtime(const fs::path& path, std::int64_t seconds) {
    const timespec times[2] = {{seconds, 0}, {seconds, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
}

std::int64_t now_secs() {
    return std::chrono::duration_cast<std::chrono::seconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

TEST(PartialIsStale, FifteenDaysIsTheLimit) {
    struct Case {
        std::int64_t age;
        bool stale;
    };
    // Ages are taken from a fixed now of 2,000,000,000 s. 1,296,000 s is the last age that is not
    // stale, and negative ages are mtimes in the future.
    const Case cases[] = {{0, false},         {1'295'999, false}, {1'296'000, false},
                          {1'296'001, true},  {10'000'000, true}, {-5, false},
                          {-3'000'000, false}};
    for (const auto& c : cases) {
        EXPECT_EQ(partial_is_stale(2'000'000'000, 2'000'000'000 - c.age), c.stale) << c.age;
    }
}

class PartialFileTest : public ::testing::Test {
  protected:
    // Declared before `file`, so the temporary folder exists when `file` is built from its path.
    testing::TempDir tmp;
    PartialFile file{tmp.path(), "pkg.zip"};
};

TEST_F(PartialFileTest, NamesAndFreshCreation) {
    EXPECT_EQ(file.final_path, tmp / "pkg.zip");
    EXPECT_EQ(file.partial_path, tmp / "pkg.zip.unconfirmed");
    // With no file there, fresh false still creates an empty partial file.
    ASSERT_TRUE(open_partial_file(file, false));
    EXPECT_FALSE(file.holds_final);
    EXPECT_TRUE(fs::exists(file.partial_path));
    EXPECT_EQ(file.held_size(), 0u);
}

TEST_F(PartialFileTest, AppendsToAnExistingPartialFile) {
    write_file(file.partial_path, "0123456789");
    ASSERT_TRUE(open_partial_file(file, false));
    EXPECT_EQ(file.held_size(), 10u);
    ASSERT_TRUE(file.writer->write(std::span<const char>("ab", 2)));
    file.close();
    EXPECT_EQ(read_file(file.partial_path), "0123456789ab");
}

TEST_F(PartialFileTest, FreshEmptiesAPartialFile) {
    write_file(file.partial_path, "0123456789");
    ASSERT_TRUE(open_partial_file(file, true));
    EXPECT_EQ(file.held_size(), 0u);
}

// The second call passes fresh true, but the writer already held makes it return at once with the
// 10 bytes intact.
TEST_F(PartialFileTest, ASecondOpenKeepsTheFileHeld) {
    write_file(file.partial_path, "0123456789");
    ASSERT_TRUE(open_partial_file(file, false));
    ASSERT_TRUE(open_partial_file(file, true));  // must not empty what is held
    EXPECT_EQ(file.held_size(), 10u);
}

TEST_F(PartialFileTest, AFinalFileIsWrittenAfterItsBytes) {
    write_file(file.final_path, "finished");
    write_file(file.partial_path, "old");
    // The final file wins over the partial file even when fresh is true, and is held with its 8
    // bytes.
    ASSERT_TRUE(open_partial_file(file, true));
    EXPECT_TRUE(file.holds_final);
    EXPECT_EQ(file.held_size(), 8u);
    // The rename replaces "old", so the partial file ends up with the final file's bytes followed
    // by the new ones.
    ASSERT_TRUE(set_aside_final(file));
    ASSERT_TRUE(file.writer->write(std::span<const char>("+more", 5)));
    file.close();
    EXPECT_FALSE(fs::exists(file.final_path));
    EXPECT_EQ(read_file(file.partial_path), "finished+more");
}

TEST_F(PartialFileTest, StalePartialFilesAreStartedAnew) {
    struct Case {
        std::int64_t age;
        std::uint64_t kept;
    };
    // An age one past the limit is deleted and created anew, leaving 0 bytes held. The other ages
    // keep the 4 bytes.
    const Case cases[] = {{PARTIAL_MAX_AGE_SECS, 4},
                          {PARTIAL_MAX_AGE_SECS + 1, 0},
                          {-86'400, 4},  // written "in the future"
                          {60, 4}};
    for (const auto& c : cases) {
        // Ages count whole seconds of the clock. When the second moved on between setting the
        // time and checking it, the check saw another age: that try proves nothing, make another.
        bool checked = false;
        for (int tries = 0; tries < 100 && !checked; ++tries) {
            PartialFile f(tmp.path(), "age.bin");
            write_file(f.partial_path, "abcd");
            const std::int64_t set_at = now_secs();
            set_mtime(f.partial_path, set_at - c.age);
            ASSERT_TRUE(open_partial_file(f, false));
            const std::optional<std::uint64_t> held = f.held_size();
            // The expectation is only checked when the second did not change between setting the
            // mtime and opening.
            checked = now_secs() == set_at;
            if (checked) {
                EXPECT_EQ(held, c.kept) << c.age;
            }
            f.close();
            fs::remove(f.partial_path);
        }
        EXPECT_TRUE(checked) << c.age << ": the clock's second never stood still for a check";
    }
}

TEST_F(PartialFileTest, NeverOpensThroughASymlink) {
    write_file(tmp / "target", "secret");
    // O_NOFOLLOW makes the open fail on the link, so the target outside the file's name is never
    // written.
    fs::create_symlink(tmp / "target", file.partial_path);
    EXPECT_FALSE(open_partial_file(file, false));
    EXPECT_EQ(read_file(tmp / "target"), "secret");
}

TEST_F(PartialFileTest, FailsWhenTheFolderCannotBeMade) {
    write_file(tmp / "blocker", "x");
    // The data folder path names a regular file, so no folder can be opened there and
    // open_partial_file returns false.
    PartialFile blocked(tmp / "blocker", "pkg.zip");
    EXPECT_FALSE(open_partial_file(blocked, false));
}

}  // namespace
}  // namespace telvo
