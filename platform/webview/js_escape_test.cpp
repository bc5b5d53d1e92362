/*
 * Tests js_string_literal in three ways. Every hostile input must give a quoted literal of
 * printable ASCII with no raw quote or "<". Invalid UTF-8 must map to the expected U+FFFD escapes.
 * When node is installed, every literal must evaluate back to its original bytes. The first and
 * last tests share the hostile list, so a case added there is checked both ways.
 */
#include "platform/webview/js_escape.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/fixtures/may_skip.h"

namespace telvo::webview {
namespace {

// Every entry is valid UTF-8, so the round trip can expect each one back byte for byte.
const std::vector<std::string>& hostile() {
    static const std::vector<std::string> cases = {
        "",
        "plain",
        "\"); alert(1); (\"",
        "'); alert(1); ('",
        "\\\"); alert(1); //",
        "</script><script>alert(1)</script>",
        "line\nbreak\rreturn\ttab",
        std::string("nul\0byte", 8),
        "\x1b[31m\x7f",
        "\xe2\x80\xa8 and \xe2\x80\xa9",  // U+2028, U+2029
        "\xe4\xb8\xad\xe6\x96\x87",       // CJK
        "\xf0\x9f\x98\x80",               // outside the BMP
        "${`template`}",
    };
    return cases;
}

TEST(JsStringLiteral, OutputIsPlainAsciiWithoutRawBreakers) {
    for (const std::string& text : hostile()) {
        const std::string lit = js_string_literal(text);
        ASSERT_GE(lit.size(), 2u);
        EXPECT_EQ(lit.front(), '"');
        EXPECT_EQ(lit.back(), '"');
        const std::string inner = lit.substr(1, lit.size() - 2);
        for (std::size_t i = 0; i < inner.size(); ++i) {
            const unsigned char c = static_cast<unsigned char>(inner[i]);
            EXPECT_TRUE(c >= 0x20 && c < 0x7f) << "raw byte in literal of: " << text;
            EXPECT_NE(c, '<');
            EXPECT_NE(c, '"') << "unescaped quote in literal of: " << text;
            // Skipping the escaped character stops an escaped \" from being counted as a raw
            // quote.
            if (c == '\\') ++i;  // an escape: the next character is part of it
        }
    }
}

TEST(JsStringLiteral, InvalidUtf8BecomesReplacementCharacter) {
    const struct {
        std::string in;
        const char* out;
    } cases[] = {
        {"\xff", "\"\\uFFFD\""},
        {"a\xc3", "\"a\\uFFFD\""},                      // truncated sequence
        {"\xc0\xaf", "\"\\uFFFD\\uFFFD\""},             // overlong "/"
        {"\xed\xa0\x80", "\"\\uFFFD\\uFFFD\\uFFFD\""},  // lone surrogate
        {"\xc3\xa9", "\"\\u00E9\""},
    };
    // Each bad byte is consumed on its own and gives one U+FFFD, which is why the lone surrogate's
    // three bytes give three.
    for (const auto& c : cases) EXPECT_EQ(js_string_literal(c.in), c.out);
}

// The literal must evaluate back to the same text in a real JavaScript engine.
TEST(JsStringLiteral, RoundTripsThroughJavaScript) {
    if (std::system("node --version >/dev/null 2>&1") != 0) {
        // Where skipping is not allowed, a missing node fails the test instead of skipping it.
        ASSERT_TRUE(telvo::testing::tests_may_skip()) << "node is not installed";
        GTEST_SKIP() << "node is not installed";
    }
    // The process id keeps runs that happen at the same time from sharing files.
    const std::string dir = ::testing::TempDir() + "telvo_js_escape_" + std::to_string(getpid());
    std::filesystem::create_directories(dir);
    const std::string script = dir + "/js_escape_roundtrip.js";
    const std::string expected = dir + "/js_escape_expected.bin";
    const std::string actual = dir + "/js_escape_actual.bin";
    {
        std::ofstream js(script);
        std::ofstream want(expected, std::ios::binary);
        js << "const parts = [";
        for (const std::string& text : hostile()) {
            js << js_string_literal(text) << ",\n";
            // Each text ends with \x01 so that the boundaries count; without it, the empty first
            // case would vanish when the texts are joined.
            want << text << '\x01';
        }
        // The script adds the same separator and writes UTF-8, so equal files mean that every
        // literal decoded to exactly its input.
        js << "];\nrequire('fs').writeFileSync(process.argv[2], Buffer.from(parts.map(p => p + "
              "'\\u0001').join(''), 'utf8'));\n";
    }
    // The output path reaches the script as process.argv[2].
    ASSERT_EQ(std::system(("node " + script + " " + actual).c_str()), 0);
    std::ifstream got_in(actual, std::ios::binary);
    std::ifstream want_in(expected, std::ios::binary);
    const std::string got((std::istreambuf_iterator<char>(got_in)), {});
    const std::string want((std::istreambuf_iterator<char>(want_in)), {});
    EXPECT_EQ(got, want);
    std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace telvo::webview
