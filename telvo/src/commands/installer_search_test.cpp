/*
 * Tests the installer name rule case by case, and the search over a fresh temporary folder in each
 * test. The search tests cover walk order, the written-file requirement, names differing only in
 * case, folders and links named like the installer, version matching and a missing root.
 */
#include "telvo/src/commands/installer_search.h"

#include <gtest/gtest.h>

#include <fstream>
#include <random>
#include <string>

namespace telvo {
namespace {
namespace fs = std::filesystem;

class InstallerSearch : public ::testing::Test {
  protected:
    void SetUp() override {
        // A random suffix keeps concurrent runs from sharing a folder.
        root_ = fs::temp_directory_path() /
                ("telvo-installer-" + std::to_string(std::random_device{}()));
        fs::create_directories(root_);
    }
    void TearDown() override { fs::remove_all(root_); }

    // A file the package wrote (listed as written) or one that was there before (not listed).
    fs::path file(const std::string& rel, bool written = true) {
        const fs::path p = root_ / rel;
        fs::create_directories(p.parent_path());
        std::ofstream(p) << "x";
        // Only written files join written_, and written_ is the list the search receives.
        if (written) written_.push_back(p);
        return p;
    }
    std::optional<fs::path> find(std::string_view version = "1.02.3.5") {
        return find_bhu_installer(root_, written_, version);
    }

    fs::path root_;
    std::vector<fs::path> written_;
};

TEST(InstallerName, NeedsAllThreeTextsAfterLowerCasingTheNameOnly) {
    struct Case {
        std::string_view name, version;
        bool match;
    };
    // The second case matches because the rule tests containment, so ".exe" need not end the name.
    // "V1" fails because the name is lowered to "v1" while the version keeps its capital.
    const Case cases[] = {
        {"BrindleHub_Setup_1.02.3.5.EXE", "1.02.3.5", true},
        {"brindlehub-1.02.3.5.exe.config", "1.02.3.5", true},
        {"brindlehub-1.02.3.4.exe", "1.02.3.5", false},
        {"brindle-hub-1.02.3.5.exe", "1.02.3.5", false},
        {"brindlehub-1.02.3.5.msi", "1.02.3.5", false},
        {"brindlehub-V1.exe", "V1", false},
        {"brindlehub.exe", "", true},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(is_bhu_installer_name(c.name, c.version), c.match)
            << c.name << " / " << c.version;
    }
}

TEST_F(InstallerSearch, WalksFoldersBeforeLaterSiblingsInNameOrder) {
    file("b_brindlehub-1.02.3.5.exe");
    // "a" sorts before "b_", so the file inside folder a is found before the sibling at the root.
    const auto in_folder = file("a/z_brindlehub-1.02.3.5.exe");
    file("a/other.txt");
    EXPECT_EQ(find(), in_folder);
    // "0_" sorts before "a", so this new file becomes the first match.
    const auto first = file("0_brindlehub-1.02.3.5.exe");
    EXPECT_EQ(find(), first);
}

TEST_F(InstallerSearch, SkipsFilesThePackageDidNotWrite) {
    file("a_brindlehub-1.02.3.5.exe", /*written=*/false);
    file("readme.txt");
    EXPECT_EQ(find(), std::nullopt);
    const auto own = file("b_brindlehub-1.02.3.5.exe");
    EXPECT_EQ(find(), own);
}

TEST_F(InstallerSearch, ANameDifferingOnlyInCaseIsAnotherFile) {
    // On a case-sensitive file system both names exist; the upper-case one is not written, so only
    // the package's own file qualifies.
    file("BRINDLEHUB-1.02.3.5.exe", /*written=*/false);
    const auto own = file("brindlehub-1.02.3.5.exe");
    EXPECT_EQ(find(), own);
}

TEST_F(InstallerSearch, NeverChoosesAFolderNamedLikeTheInstaller) {
    // A folder with an installer-like name is walked into but never chosen.
    fs::create_directories(root_ / "brindlehub-1.02.3.5.exe");
    file("notes.txt");
    EXPECT_EQ(find(), std::nullopt);
    const auto inner = file("brindlehub-1.02.3.5.exe/brindlehub-1.02.3.5.exe");
    EXPECT_EQ(find(), inner);
}

TEST_F(InstallerSearch, VersionIsMatchedAsWritten) {
    file("brindlehub-v1.02.exe");
    EXPECT_EQ(find("V1.02"), std::nullopt);
    EXPECT_EQ(find("v1.02"), root_ / "brindlehub-v1.02.exe");
    EXPECT_EQ(find(""), root_ / "brindlehub-v1.02.exe");
}

TEST_F(InstallerSearch, FollowsNoSymbolicLinks) {
    const auto target = file("inner/setup.bin");
    // The link is listed as written and has a matching name, but symlink_status sees a link, not a
    // regular file.
    fs::create_symlink(target, root_ / "a_brindlehub-1.02.3.5.exe");
    written_.push_back(root_ / "a_brindlehub-1.02.3.5.exe");
    const fs::path outside = root_.string() + "-outside";
    fs::create_directories(outside);
    std::ofstream(outside / "brindlehub-1.02.3.5.exe") << "x";
    written_.push_back(outside / "brindlehub-1.02.3.5.exe");
    // The folder link is not descended, so the file outside the root is never reached, even though
    // it is listed as written.
    fs::create_directory_symlink(outside, root_ / "b_link");
    EXPECT_EQ(find(), std::nullopt);
    fs::remove_all(outside);
}

TEST_F(InstallerSearch, AMissingDataFolderFindsNothing) {
    // A missing root is neither a folder nor a regular file, so the walk ends at once with nothing
    // found.
    EXPECT_EQ(find_bhu_installer(root_ / "absent", {}, "1"), std::nullopt);
}

}  // namespace
}  // namespace telvo
