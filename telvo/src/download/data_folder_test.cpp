/*
 * Tests the opening rules on a temporary directory. A missing folder and its parents are created
 * with mode 0700, and an existing folder with wider permissions is narrowed. A symlink or a plain
 * file at the path is refused.
 */
#include "telvo/src/download/data_folder.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "telvo/src/download/testing/temp_dir.h"

namespace telvo {
namespace {

namespace fs = std::filesystem;

mode_t mode_of(const fs::path& path) {
    struct stat st {};
    ::lstat(path.c_str(), &st);
    return st.st_mode & 07777;
}

TEST(DataFolder, CreatesAMissingFolderOwnerOnly) {
    testing::TempDir tmp;
    // The trailing separator checks that the named folder, not an empty last component, is what
    // gets created.
    const fs::path folder = tmp / "parent/QXTELVO_VANILLA/";
    Result<DataFolder> opened = DataFolder::open(folder);
    ASSERT_TRUE(opened) << opened.error().message;
    EXPECT_TRUE(fs::is_directory(tmp / "parent/QXTELVO_VANILLA"));
    EXPECT_EQ(mode_of(tmp / "parent/QXTELVO_VANILLA"), 0700u);
    EXPECT_GE(opened->fd(), 0);
}

TEST(DataFolder, TightensAnExistingFolder) {
    testing::TempDir tmp;
    const fs::path folder = tmp / "data";
    fs::create_directory(folder);
    ::chmod(folder.c_str(), 0777);
    ASSERT_TRUE(DataFolder::open(folder));
    EXPECT_EQ(mode_of(folder), 0700u);
}

TEST(DataFolder, NeverFollowsASymlink) {
    testing::TempDir tmp;
    fs::create_directory(tmp / "elsewhere");
    fs::create_directory_symlink(tmp / "elsewhere", tmp / "data");
    EXPECT_FALSE(DataFolder::open(tmp / "data"));
    // With a trailing slash the normalised path still names the symlink, and opening still refuses
    // it.
    EXPECT_FALSE(DataFolder::open(tmp / "data/"));
}

TEST(DataFolder, RefusesAFileInItsPlace) {
    testing::TempDir tmp;
    std::FILE* f = std::fopen((tmp / "data").c_str(), "w");
    std::fclose(f);
    EXPECT_FALSE(DataFolder::open(tmp / "data"));
}

}  // namespace
}  // namespace telvo
