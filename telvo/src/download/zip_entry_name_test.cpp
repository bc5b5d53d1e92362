/*
 * Checks entry_target on a table of names. Each must resolve to the expected relative path and
 * folder flag, or be refused. The cases cover both separators, climbs that stay inside or go
 * above, rooted and drive prefixes, a drive-like part after the first, NULs, and names that reduce
 * to the data folder itself.
 */
#include "telvo/src/download/zip_entry_name.h"

#include <gtest/gtest.h>

#include <string>

namespace telvo {
namespace {

using namespace std::string_view_literals;

struct Case {
    std::string_view name;
    std::optional<std::string> relative;  // nullopt: refused
    bool is_folder = false;
};

TEST(EntryTarget, ResolvesOrRefusesNames) {
    // "./" is the only accepted name that reduces to the data folder itself: a folder with an
    // empty relative path.
    const Case cases[] = {
        {"setup.exe", "setup.exe"},
        {"setup/", "setup", true},
        {"setup/brindlehub.exe", "setup/brindlehub.exe"},
        {"setup\\brindlehub.exe", "setup/brindlehub.exe"},
        {"a/../x.exe", "x.exe"},
        {"a\\..\\x.exe", "x.exe"},
        {"./a//b/./c", "a/b/c"},
        {"a/b/../../c/", "c", true},
        {"../x", std::nullopt},
        {"..\\x", std::nullopt},
        {"a/../../x", std::nullopt},
        {"a\\..\\..\\x", std::nullopt},
        {"a/b/../../../x", std::nullopt},
        {"/etc/passwd", std::nullopt},
        {"\\x", std::nullopt},
        {"\\\\server\\share\\x", std::nullopt},
        {"C:x", std::nullopt},
        {"c:\\x", std::nullopt},
        {"1:x", "1:x"},
        {"a/C:x", "a/C:x"},
        {"setup\\", std::nullopt},
        {".", std::nullopt},
        {"a/..", std::nullopt},
        {"", std::nullopt},
        {"./", "", true},
        {"a\0b"sv, std::nullopt},
        {"..", std::nullopt},
        {"...", "..."},
    };
    for (const auto& c : cases) {
        const auto target = entry_target(c.name);
        // ASSERT, not EXPECT, so that a missing value never reaches the dereference below.
        ASSERT_EQ(target.has_value(), c.relative.has_value()) << c.name;
        if (!target) continue;
        EXPECT_EQ(target->relative.string(), *c.relative) << c.name;
        EXPECT_EQ(target->is_folder, c.is_folder) << c.name;
    }
}

}  // namespace
}  // namespace telvo
