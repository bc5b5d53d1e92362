/*
 * Checks url_file_name on a table of URLs: trailing separators, "." components and mixed
 * separators are skipped, while a final "..", nothing left, or an embedded NUL give nullopt; names
 * that merely begin with dots are kept.
 */
#include "telvo/src/download/url_file_name.h"

#include <gtest/gtest.h>

namespace telvo {
namespace {

struct Case {
    const char* url;
    std::optional<std::string> name;
};

TEST(UrlFileName, TakesLastMeaningfulComponent) {
    const Case cases[] = {
        {"http://h:2080/pkg/brindlehub_1.2.zip", "brindlehub_1.2.zip"},
        {"http://h:2080/pkg.zip/", "pkg.zip"},
        {"http://h:2080/a//pkg.zip//", "pkg.zip"},
        {"http://h:2080/a\\b\\pkg.exe", "pkg.exe"},
        {"http://h:2080/a/pkg.zip/./.", "pkg.zip"},
        {"http://h:2080/a/pkg.zip\\.\\", "pkg.zip"},
        {"pkg.zip", "pkg.zip"},
        {"http://h:2080/a/..", std::nullopt},
        {"http://h:2080/a/../", std::nullopt},
        {"http://h:2080/a/..\\.", std::nullopt},
        {"", std::nullopt},
        {"///", std::nullopt},
        {"./\\.", std::nullopt},
        {"..", std::nullopt},
        {"http://h:2080/...", "..."},
        {"http://h:2080/a/..b", "..b"},
    };
    EXPECT_EQ(url_file_name(std::string_view("http://h/pkg\0.zip", 17)), std::nullopt);
    for (const auto& c : cases) {
        EXPECT_EQ(url_file_name(c.url), c.name) << c.url;
    }
}

}  // namespace
}  // namespace telvo
