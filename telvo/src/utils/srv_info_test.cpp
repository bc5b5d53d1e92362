/*
 * Table tests for the strict record reader: each case feeds a JSON text straight to
 * read_bhu_srv_info or read_uefi_srv_info, then checks either the decoded record or a part of the
 * error message. Accepted cases cover the object and array forms, ignored members of any type and
 * nesting, and numbers too large for a double inside ignored members. Refused cases pin down the
 * wording of each kind of error. The last test reads past an ignored member nested 100000 arrays
 * deep.
 */
#include "telvo/src/utils/srv_info.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

namespace telvo {
namespace {

using ::testing::HasSubstr;

// Used only as a checksum value; the reader does not check its form, so any string would serve.
constexpr const char* kSum = "9f86d081884c7d659a2feaa0c55ad015a3bf4f1b2b0b822cd15d6c15b0f00a08";

TEST(SrvInfoTest, AcceptsTheObjectAndArrayForms) {
    struct Case {
        const char* name;
        std::string json;
        BHUSrvInfo record;
    };
    // Expected record of most cases. sum is a std::string so the raw literals below can be joined
    // with it by +, which a const char* would not allow.
    const BHUSrvInfo plain{"1.02.3.5", "/pkg/bh.zip", kSum};
    const std::string sum = kSum;
    // The last case holds out-of-range numbers only in ignored members, one of them inside a
    // string that the zeroing pass must skip, so the record still comes out.
    const Case cases[] = {
        {"object",
         R"({"ap_version":"1.02.3.5","ap_path":"/pkg/bh.zip","ap_checksum":")" + sum + "\"}",
         plain},
        {"any member order",
         R"({"ap_checksum":")" + sum + R"(","ap_path":"/pkg/bh.zip","ap_version":"1.02.3.5"})",
         plain},
        {"extra members of every type",
         R"({"notes":{"zh":["a",{"b":null}]},"ap_version":"1.02.3.5","size":12,"f":1.5,"n":null,)"
         R"("ok":true,"list":[1,[2]],"ap_path":"/pkg/bh.zip","ap_checksum":")" +
             sum + "\"}",
         plain},
        {"unknown key twice",
         R"({"x":1,"x":2,"ap_version":"1.02.3.5","ap_path":"/pkg/bh.zip","ap_checksum":")" + sum +
             "\"}",
         plain},
        {"array", R"(["1.02.3.5","/pkg/bh.zip",")" + sum + "\"]", plain},
        {"surrounding whitespace", " \t\r\n[\"1.02.3.5\",\"/pkg/bh.zip\",\"" + sum + "\"]\r\n\t ",
         plain},
        {"escapes decoded, nothing trimmed",
         R"([" 1.02.3.5","\/pkg\/bh.zip","\u0041 "])",
         {" 1.02.3.5", "/pkg/bh.zip", "A "}},
        {"empty texts", R"(["","",""])", {"", "", ""}},
        {"extra numbers beyond a double or a 64-bit integer",
         R"({"x":1e400,"y":-1E+400,"z":[)" + std::string(400, '9') +
             R"(,{"w":1.5e99999}],)"
             R"("s":"1e400 \" 1e400","ap_version":"1.02.3.5","ap_path":"/pkg/bh.zip","ap_checksum":")" +
             sum + "\"}",
         plain},
    };
    // SCOPED_TRACE adds the case name to any failure; ASSERT_TRUE ends the test before a failed
    // Result is dereferenced.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto record = read_bhu_srv_info(c.json);
        ASSERT_TRUE(record) << record.error().message;
        EXPECT_EQ(*record, c.record);
    }
}

// For the 1e400 cases: in a record field the overflow error itself is reported, so the message
// holds the number. When an ignored member also overflows, the retry on the zeroed copy reports
// the field's invalid type. A malformed number after 1e400 still fails as a parse error.
TEST(SrvInfoTest, RefusesEveryOtherDocument) {
    using namespace std::string_literals;
    struct Case {
        std::string json;
        const char* message;  // a part of the reader's message
    };
    const Case cases[] = {
        {"", "unexpected end of input"},
        {"   ", "unexpected end of input"},
        {R"(["a","b"])", "invalid length 2, expected struct BHUSrvInfo with 3 elements"},
        {R"(["a","b","c","d"])", "invalid length 4, expected struct BHUSrvInfo with 3 elements"},
        {R"([])", "invalid length 0, expected struct BHUSrvInfo with 3 elements"},
        {R"(["a","b",3])", "invalid type: integer `3`, expected a string"},
        {R"(["a",["b"],"c"])", "invalid type: sequence, expected a string"},
        {R"({"ap_version":"1","ap_path":"p"})", "missing field `ap_checksum`"},
        {R"({"ap_version":"1","ap_path":"p","ap_path":"q","ap_checksum":"c"})",
         "duplicate field `ap_path`"},
        {R"({"ap_version":1,"ap_path":"p","ap_checksum":"c"})", "invalid type: integer `1`"},
        {R"({"ap_version":null,"ap_path":"p","ap_checksum":"c"})", "invalid type: null"},
        {R"({"ap_version":{},"ap_path":"p","ap_checksum":"c"})", "invalid type: map"},
        {R"({"AP_VERSION":"1","ap_path":"p","ap_checksum":"c"})", "missing field `ap_version`"},
        {R"({"ap_version":"1","ap_path":"p","ap_checksum":"c"}{})", "expected end of input"},
        {R"(["a","b","c"] x)", "expected end of input"},
        // A NUL byte is no end of the text: what follows it still follows the document.
        {"{\"ap_version\":\"1\",\"ap_path\":\"p\",\"ap_checksum\":\"c\"}\0anything"s,
         "expected end of input"},
        {"[\"a\",\"b\",\"c\"]\0"s, "expected end of input"},
        {"[\"a\",\"b\",\"c\"]\r\n\0 \n"s, "expected end of input"},
        {R"("text")", "invalid type: string, expected struct BHUSrvInfo"},
        {"42", "invalid type: integer `42`, expected struct BHUSrvInfo"},
        {"null", "invalid type: null, expected struct BHUSrvInfo"},
        {R"({"ap_version":"1")", "parse error"},
        {"<html>404</html>", "parse error"},
        // The body's one byte-order mark is gone before the text gets here.
        {"\xEF\xBB\xBF[\"a\",\"b\",\"c\"]", "parse error"},
        {R"({"ap_version":1e400,"ap_path":"p","ap_checksum":"c"})", "1e400"},
        {R"({"x":1e400,"ap_version":1e400,"ap_path":"p","ap_checksum":"c"})", "invalid type"},
        {R"({"x":1e400-1,"ap_version":"1","ap_path":"p","ap_checksum":"c"})", "parse error"},
        {R"(["a","b",1e400])", "1e400"},
    };
    // ASSERT_FALSE keeps error() from being read on a success.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.json);
        const auto record = read_bhu_srv_info(c.json);
        ASSERT_FALSE(record);
        EXPECT_THAT(record.error().message, HasSubstr(c.message));
    }
}

// Same reader with the firmware form: keys in any order, the array form, and messages naming
// UefiSrvInfo. An object with companion keys is refused for lacking bios_version.
TEST(SrvInfoTest, FirmwareRecordsUseTheirOwnKeysAndName) {
    const auto record = read_uefi_srv_info(
        R"({"bios_path":"/b.bin","bios_version":"N.1.07ABC06","bios_checksum":"c"})");
    ASSERT_TRUE(record) << record.error().message;
    EXPECT_EQ(*record, (UefiSrvInfo{"N.1.07ABC06", "/b.bin", "c"}));

    const auto from_array = read_uefi_srv_info(R"(["v","p","c"])");
    ASSERT_TRUE(from_array);
    EXPECT_EQ(*from_array, (UefiSrvInfo{"v", "p", "c"}));

    struct Case {
        const char* json;
        const char* message;
    };
    const Case failures[] = {
        {R"(["v"])", "invalid length 1, expected struct UefiSrvInfo with 3 elements"},
        {"true", "invalid type: boolean `true`, expected struct UefiSrvInfo"},
        {R"({"ap_version":"1","ap_path":"p","ap_checksum":"c"})", "missing field `bios_version`"},
    };
    for (const auto& c : failures) {
        SCOPED_TRACE(c.json);
        const auto r = read_uefi_srv_info(c.json);
        ASSERT_FALSE(r);
        EXPECT_THAT(r.error().message, HasSubstr(c.message));
    }
}

// The reader tracks only the nesting depth of ignored members, so 100000 nested arrays must still
// yield the record.
TEST(SrvInfoTest, SkipsDeeplyNestedExtraMembers) {
    const std::string deep = std::string(100000, '[') + std::string(100000, ']');
    const auto record = read_bhu_srv_info(R"({"x":)" + deep +
                                          R"(,"ap_version":"v","ap_path":"p","ap_checksum":"c"})");
    ASSERT_TRUE(record) << record.error().message;
    EXPECT_EQ(record->ap_version, "v");
}

}  // namespace
}  // namespace telvo
