/*
 * Tests free_space with statvfs records filled in case by case, parse_mem_available with meminfo
 * texts, and free_space_of on a mounted tmpfs without a size limit. The first two are pure
 * functions, so each case only sets the values it needs and compares the result. The last test
 * points SystemPaths::proc at a folder under the temporary directory, so it can control the
 * meminfo that free_space_of reads.
 */
#include "telvo/src/download/free_space.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/magic.h>

#include <fstream>

#include "common/unique_fd.h"
#include "telvo/src/download/testing/small_disk.h"
#include "telvo/src/download/testing/temp_dir.h"
#include "tests/fixtures/may_skip.h"

namespace telvo {
namespace {

// These f_type values are passed as `kind`: ext4 is a disk file system and FUSE may report no
// blocks. kMemory is 3 GiB, and no block product in the cases equals it, so a result of kMemory
// can only come from the in-memory path.
constexpr std::uint32_t kExt4 = EXT4_SUPER_MAGIC;
constexpr std::uint32_t kFuse = FUSE_SUPER_MAGIC;
constexpr std::uint64_t kMemory = 3ULL << 30;

// Only these five statvfs counts matter to the cases; every other field stays zero.
struct Fields {
    std::uint64_t blocks, bfree, bavail, bsize, frsize;
};

TEST(FreeSpace, IsTheBlocksLeftToOrdinaryFilesInFragmentUnits) {
    struct Case {
        const char* what;
        Fields fields;
        std::uint32_t kind;
        std::optional<std::uint64_t> memory;
        std::optional<std::uint64_t> space;
    };
    // A traced case: "the root reserve" has 300 free blocks but only 250 available, so the result
    // is 250 × 4096 = 1,024,000 and the 50 reserved blocks are not counted. The size-limited tmpfs
    // reports its own blocks, so kMemory is ignored there.
    const Case cases[] = {
        {"no blocks at all: cannot tell", {0, 0, 0, 4096, 4096}, kFuse, kMemory, std::nullopt},
        {"no block size: cannot tell", {100, 50, 50, 0, 0}, kExt4, kMemory, std::nullopt},
        {"a full disk", {100, 0, 0, 4096, 4096}, kExt4, kMemory, 0},
        {"the root reserve stays with the system",
         {1000, 300, 250, 4096, 4096},
         kExt4,
         kMemory,
         250 * 4096},
        {"counted in fragments, not in blocks",
         {1000, 10, 10, 4096, 1024},
         kExt4,
         kMemory,
         10 * 1024},
        {"a product beyond 64 bits",
         {UINT64_MAX, UINT64_MAX, UINT64_MAX / 2, 4096, 4096},
         kExt4,
         kMemory,
         UINT64_MAX},
        {"the largest product that fits",
         {UINT64_MAX, UINT64_MAX, UINT64_MAX / 4096, 4096, 4096},
         kExt4,
         kMemory,
         UINT64_MAX / 4096 * 4096},
        {"ramfs: the memory available", {0, 0, 0, 4096, 4096}, RAMFS_MAGIC, kMemory, kMemory},
        {"a tmpfs without a size limit: the memory available",
         {0, 0, 0, 4096, 4096},
         TMPFS_MAGIC,
         kMemory,
         kMemory},
        {"in memory, the memory available unknown: cannot tell",
         {0, 0, 0, 4096, 4096},
         TMPFS_MAGIC,
         std::nullopt,
         std::nullopt},
        {"a tmpfs with a size limit: its own blocks",
         {1000, 10, 10, 4096, 4096},
         TMPFS_MAGIC,
         kMemory,
         10 * 4096},
    };
    for (const Case& c : cases) {
        // Value-initialising the struct zeroes every field the case does not set.
        struct statvfs st {};
        st.f_blocks = c.fields.blocks;
        st.f_bfree = c.fields.bfree;
        st.f_bavail = c.fields.bavail;
        st.f_bsize = c.fields.bsize;
        st.f_frsize = c.fields.frsize;
        EXPECT_EQ(free_space(st, c.kind, c.memory), c.space) << c.what;
    }
}

TEST(FreeSpace, MemAvailableIsReadInBytes) {
    struct Case {
        const char* what;
        std::string_view text;
        std::optional<std::uint64_t> bytes;
    };
    const Case cases[] = {
        {"among the other lines",
         "MemTotal:       16318412 kB\nMemFree:         1092380 kB\n"
         "MemAvailable:    9654320 kB\nBuffers:          498164 kB\n",
         9654320ULL * 1024},
        {"the first line, without a newline", "MemAvailable: 12 kB", 12 * 1024},
        {"none available", "MemAvailable:        0 kB\n", 0},
        {"no such line", "MemTotal:       16318412 kB\nMemFree:         1092380 kB\n",
         std::nullopt},
        {"an empty text", "", std::nullopt},
        {"only a line of that exact name", "XMemAvailable:  12 kB\n", std::nullopt},
        {"no number", "MemAvailable:   lots kB\n", std::nullopt},
        {"a negative number", "MemAvailable:   -12 kB\n", std::nullopt},
        {"another unit", "MemAvailable:   12 MB\n", std::nullopt},
        {"no unit", "MemAvailable:   12\n", std::nullopt},
        {"garbage after the unit", "MemAvailable:   12 kBx\n", std::nullopt},
        {"the largest count whose bytes fit", "MemAvailable: 18014398509481983 kB\n",
         UINT64_MAX / 1024 * 1024},
        {"bytes beyond 64 bits", "MemAvailable: 18014398509481984 kB\n", UINT64_MAX},
        {"kB beyond 64 bits", "MemAvailable: 99999999999999999999999 kB\n", UINT64_MAX},
    };
    // Counts are in kB and multiplied by 1024. 18014398509481983 is UINT64_MAX / 1024, so its
    // bytes still fit. One more overflows and is clamped to UINT64_MAX.
    for (const Case& c : cases) EXPECT_EQ(parse_mem_available(c.text), c.bytes) << c.what;
}

// The memory available comes from the meminfo of the given /proc, and only counts for a file
// system in memory that reports no size.
TEST(FreeSpace, AnUnsizedTmpfsHasTheMemoryAvailableOfTheGivenProc) {
    testing::TempDir tmp("telvo-free-space");
    testing::SmallDisk unsized(tmp / "unsized", "0");
    if (!unsized.mounted()) {
        // A mount failure fails the test unless the environment allows skipping, so a missing
        // mount is never silently counted as a pass.
        ASSERT_TRUE(testing::tests_may_skip()) << "cannot mount a tmpfs: " << unsized.error();
        GTEST_SKIP() << "cannot mount a tmpfs: " << unsized.error();
    }
    const UniqueFd folder(::open((tmp / "unsized").c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    ASSERT_TRUE(folder);
    // The proc folder does not exist yet, so the first call cannot read meminfo. An unsized tmpfs
    // with unknown available memory gives nullopt.
    const SystemPaths fixture{.proc = tmp / "proc"};

    EXPECT_EQ(free_space_of(folder.get(), fixture), std::nullopt) << "no meminfo";
    std::filesystem::create_directories(tmp / "proc");
    std::ofstream(tmp / "proc/meminfo") << "MemTotal: 2048 kB\nMemAvailable: 1000 kB\n";
    // 1000 kB becomes 1,024,000 bytes. The MemTotal line is ignored.
    EXPECT_EQ(free_space_of(folder.get(), fixture), 1000 * 1024);
}

}  // namespace
}  // namespace telvo
