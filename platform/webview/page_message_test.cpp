/*
 * Tests parse_page_message on both accepted message shapes and on malformed texts, using each
 * Result's conversion to bool.
 */
#include "platform/webview/page_message.h"

#include <gtest/gtest.h>

namespace telvo::webview {
namespace {

TEST(ParsePageMessage, Accepted) {
    Result<PageMessage> invoke = parse_page_message(R"({"id":3,"cmd":"invoke","name":"scan_bhu"})");
    ASSERT_TRUE(invoke);
    EXPECT_EQ(invoke->kind, PageMessage::Kind::invoke);
    EXPECT_EQ(invoke->name, "scan_bhu");
    // This window message has no "id" and is still accepted.
    Result<PageMessage> window = parse_page_message(R"({"cmd":"window","action":"close"})");
    ASSERT_TRUE(window);
    EXPECT_EQ(window->kind, PageMessage::Kind::window);
    EXPECT_EQ(window->name, "close");
}

TEST(ParsePageMessage, Refused) {
    // Each text breaks one rule: not JSON, not an object, cut short, no "cmd" or a non-string one,
    // invoke without a string "name", an unknown command, window without "action".
    for (const char* text : {"", "null", "[]", "{", R"({"name":"x"})", R"({"cmd":1,"name":"x"})",
                             R"({"cmd":"invoke"})", R"({"cmd":"invoke","name":7})",
                             R"({"cmd":"shell","name":"rm"})", R"({"cmd":"window"})"}) {
        EXPECT_FALSE(parse_page_message(text)) << text;
    }
}

}  // namespace
}  // namespace telvo::webview
