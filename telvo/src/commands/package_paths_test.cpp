/*
 * Checks tables of record paths and package names against the path rules and the installer-name
 * rule.
 */
#include "telvo/src/commands/package_paths.h"

#include <gtest/gtest.h>

namespace telvo {
namespace {

TEST(PackageFileName, TakesTheLastComponentOrNone) {
    struct Case {
        std::string_view path;
        std::optional<std::string> name;
    };
    // The NUL case builds an explicit six-byte view so the embedded NUL is kept; a plain literal
    // would end at it.
    const Case cases[] = {
        {"/files/pkg.zip", "pkg.zip"},
        {"/files/pkg.zip/", "pkg.zip"},
        {"\\files\\pkg.zip", "pkg.zip"},
        {"/a//b/./", "b"},
        {"pkg.zip", "pkg.zip"},
        {"/files/..", std::nullopt},
        {"/files/../", std::nullopt},
        {"", std::nullopt},
        {"///", std::nullopt},
        {"/./.", std::nullopt},
        {"/a/.../", "..."},
        {std::string_view("/a/b\0c", 6), std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(package_file_name(c.path), c.name) << "path " << c.path;
    }
}

TEST(PackageFileName, PathJoinsTheDataFolder) {
    EXPECT_EQ(package_path("/data", "/x/pkg.zip"), std::filesystem::path("/data/pkg.zip"));
    // A path that names no file gives no joined path either.
    EXPECT_EQ(package_path("/data", "/x/.."), std::nullopt);
}

TEST(FirmwareInstallerName, CutsTwoStemsThenAppendsExe) {
    // "setup.tar.gz" loses both extensions, while ".bin.gz" loses only ".gz" because the leading
    // dot of ".bin" marks no extension.
    const std::pair<std::string_view, std::string_view> cases[] = {
        {"setup.bin", "setup.exe"},
        {"setup.exe", "setup.exe"},
        {"setup", "setup.exe"},
        {"setup.tar.gz", "setup.exe"},
        {"fw.1.07.bin", "fw.1.exe"},
        {".bin", ".bin.exe"},
        {".bin.gz", ".bin.exe"},
        {"a..", "a.exe"},
        {"..b", "..exe"},
    };
    for (const auto& [package, installer] : cases) {
        EXPECT_EQ(firmware_installer_name(package), installer) << "package " << package;
    }
    EXPECT_EQ(firmware_installer_path("/data/fw.1.07.bin"),
              std::filesystem::path("/data/fw.1.exe"));
}

}  // namespace
}  // namespace telvo
