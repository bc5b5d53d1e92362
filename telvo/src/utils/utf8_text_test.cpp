/*
 * Checks text_from_utf8_lossy against one table of named byte inputs and expected texts, looping
 * with SCOPED_TRACE so that a failing case reports its own name.
 */
#include "telvo/src/utils/utf8_text.h"

#include <gtest/gtest.h>

namespace telvo {
namespace {

TEST(Utf8TextTest, ReplacesMalformedSequencesAndDropsTheByteOrderMark) {
    const std::string fffd = "\xEF\xBF\xBD";
    struct Case {
        const char* name;
        std::string bytes;
        std::string text;
    };
    // A truncated sequence is replaced once for its whole maximal subpart: in "ab\xE4\xB8" the
    // lead E4 asks for three bytes, B8 passes the second-byte check so consumed reaches 2, and the
    // input then ends, so both bytes become a single replacement.
    const Case cases[] = {
        {"ascii", "{\"a\":1}", "{\"a\":1}"},
        {"well-formed multibyte", "\xC3\xA9\xE4\xB8\xAD\xF0\x9F\x98\x80",
         "\xC3\xA9\xE4\xB8\xAD\xF0\x9F\x98\x80"},
        {"leading mark dropped", "\xEF\xBB\xBF{}", "{}"},
        {"only the first mark", "\xEF\xBB\xBF\xEF\xBB\xBF", "\xEF\xBB\xBF"},
        {"mark not at the start", "a\xEF\xBB\xBF", "a\xEF\xBB\xBF"},
        {"lone continuation", "a\x80z", "a" + fffd + "z"},
        {"invalid lead", "\xC0\xAF", fffd + fffd},
        {"overlong three bytes", "\xE0\x80\x80", fffd + fffd + fffd},
        {"surrogate", "\xED\xA0\x80", fffd + fffd + fffd},
        {"above U+10FFFF", "\xF4\x90\x80\x80", fffd + fffd + fffd + fffd},
        {"truncated at the end", "ab\xE4\xB8", "ab" + fffd},
        {"truncated before ascii", "\xF0\x9F\x98z", fffd + "z"},
        {"FF byte", "\xFF", fffd},
        {"nul kept", std::string("a\0b", 3), std::string("a\0b", 3)},
        {"empty", "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(text_from_utf8_lossy(c.bytes), c.text);
    }
}

}  // namespace
}  // namespace telvo
