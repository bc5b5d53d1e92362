/*
 * Tests parse_wql in both directions. It covers accepted texts, including non-ASCII string
 * literals and raw device paths, and rejected texts together with their error prefix. It also
 * checks the shape of the parsed trees, the kind of each literal and the nesting and size guards.
 */
#include "platform/wmi/wql_parser.h"

#include <gtest/gtest.h>

#include <string>

namespace telvo::wmi {
namespace {

TEST(WqlParser, AcceptsTheTextsThatTelvoAndVarnookSend) {
    const char* texts[] = {
        "Select SMBIOSBIOSVersion From Win32_Bios",
        "Select DeviceID From Win32_PnPEntity Where PnpClass='Firmware' And (Description = "
        "'System Firmware' Or Description = '系统固件' Or Description = 'Microprogramme système')",
        "Select BatteryStatus From Win32_Battery",
        "Select NetEnabled From Win32_NetworkAdapter Where NetEnabled = true",
        "ASSOCIATORS OF {Win32_DiskDrive.DeviceID='\\\\.\\PhysicalDrive0'} WHERE "
        "ResultClass=Win32_PnPEntity",
        "ASSOCIATORS OF {Win32_PnPEntity.DeviceID='SCSI\\DISK&VEN_NVME&PROD_X\\5&2A&0&000000'} "
        "WHERE AssocClass=Win32_SCSIControllerDevice",
        "select * from win32_bios",
        "SELECT a, b FROM C WHERE NOT (a = 1 OR b <> 'x') AND c IS NOT NULL AND d != -3",
    };
    for (const char* text : texts) {
        EXPECT_TRUE(parse_wql(text).ok()) << text;
    }
}

// Each entry fails at a different point of the grammar: missing names, a dangling comma, an open
// string or parenthesis, an unbalanced ')', a doubled '=', an integer beyond int64, trailing text
// and an unsupported statement.
TEST(WqlParser, RejectsTextOutsideTheSubset) {
    const char* texts[] = {
        "",
        "Select",
        "Select From Win32_Bios",
        "Select a From",
        "Select a, From X",
        "Select a From X Where",
        "Select a From X Where a",
        "Select a From X Where a = ",
        "Select a From X Where a = 'open",
        "Select a From X Where (a = 1",
        "Select a From X Where a = 1)",
        "Select a From X Where a = 1 And",
        "Select a From X Where a == 1",
        "Select a From X Where a = 99999999999999999999",
        "Select a From X trailing",
        "ASSOCIATORS OF Win32_DiskDrive",
        "ASSOCIATORS OF {Win32_DiskDrive.DeviceID='x'",
        "ASSOCIATORS OF {Win32_DiskDrive.DeviceID='x}",
        "ASSOCIATORS OF {Win32_DiskDrive.DeviceID=x}",
        "ASSOCIATORS OF {Win32_DiskDrive.DeviceID='x'} WHERE",
        "ASSOCIATORS OF {Win32_DiskDrive.DeviceID='x'} WHERE ResultClass=",
        "DELETE FROM X",
    };
    for (const char* text : texts) {
        auto q = parse_wql(text);
        ASSERT_FALSE(q.ok()) << text;
        // rfind with position 0 looks only at index 0, so this checks that the message starts with
        // the prefix.
        EXPECT_EQ(q.error().message.rfind("Invalid query", 0), 0u) << q.error().message;
    }
}

TEST(WqlParser, FirmwareQueryGroupsOrInsideAnd) {
    auto q = parse_wql(
        "Select DeviceID From Win32_PnPEntity Where PnpClass='Firmware' And (Description = 'A' "
        "Or Description = 'B')");
    ASSERT_TRUE(q.ok());
    const auto& select = std::get<SelectQuery>(*q);
    EXPECT_EQ(select.properties, std::vector<std::string>{"DeviceID"});
    EXPECT_EQ(select.class_name, "Win32_PnPEntity");
    ASSERT_TRUE(select.where);
    // The parentheses keep the Or group together, so it becomes the right child of the single
    // top-level And.
    const auto& top = std::get<AndOf>(select.where->node);
    const auto& left = std::get<Comparison>(top.left->node);
    EXPECT_EQ(left.property, "PnpClass");
    EXPECT_EQ(std::get<std::string>(left.literal), "Firmware");
    EXPECT_TRUE(std::holds_alternative<OrOf>(top.right->node));
}

TEST(WqlParser, AndBindsTighterThanOr) {
    auto q = parse_wql("Select a From X Where a = 1 Or b = 2 And c = 3");
    ASSERT_TRUE(q.ok());
    // Parsed as a = 1 Or (b = 2 And c = 3), because conjunction consumes the And before condition
    // sees another Or.
    const auto& top = std::get<OrOf>(std::get<SelectQuery>(*q).where->node);
    EXPECT_TRUE(std::holds_alternative<Comparison>(top.left->node));
    EXPECT_TRUE(std::holds_alternative<AndOf>(top.right->node));
}

TEST(WqlParser, LiteralsKeepTheirKind) {
    struct Case {
        const char* text;
        Literal expected;
    } cases[] = {
        {"Select a From X Where a = true", Literal(true)},
        {"Select a From X Where a = FALSE", Literal(false)},
        {"Select a From X Where a = -12", Literal(std::int64_t{-12})},
        {"Select a From X Where a = \"dq\"", Literal(std::string("dq"))},
        {"Select a From X Where a = 'it\\'s'", Literal(std::string("it's"))},
        {"Select a From X Where a = 'Microprogramme système'",
         Literal(std::string("Microprogramme système"))},
    };
    for (const auto& c : cases) {
        auto q = parse_wql(c.text);
        ASSERT_TRUE(q.ok()) << c.text;
        const auto& cmp = std::get<Comparison>(std::get<SelectQuery>(*q).where->node);
        EXPECT_EQ(cmp.literal, c.expected) << c.text;
    }
}

TEST(WqlParser, ObjectPathKeyIsTakenVerbatim) {
    // The expectation uses the same C++ literal as the query, so the backslashes must come through
    // unescaped. The two clauses appear in reverse order, and one has spaces around '='.
    auto q = parse_wql(
        "ASSOCIATORS OF {Win32_DiskDrive.DeviceID='\\\\.\\PhysicalDrive2'} WHERE "
        "ResultClass=Win32_PnPEntity AssocClass = Win32_PnPDevice");
    ASSERT_TRUE(q.ok());
    const auto& a = std::get<AssociatorsQuery>(*q);
    EXPECT_EQ(a.source_class, "Win32_DiskDrive");
    EXPECT_EQ(a.source_key_property, "DeviceID");
    EXPECT_EQ(a.source_key_value, "\\\\.\\PhysicalDrive2");
    EXPECT_EQ(a.result_class, "Win32_PnPEntity");
    EXPECT_EQ(a.assoc_class, "Win32_PnPDevice");
}

TEST(WqlParser, DeepNestingFailsInsteadOfOverflowing) {
    std::string deep =
        "Select a From X Where " + std::string(10000, '(') + "a = 1" + std::string(10000, ')');
    // Ten thousand parentheses fail at the depth check on the 21st, well before the stack could
    // matter.
    EXPECT_FALSE(parse_wql(deep).ok());
    std::string nots = "Select a From X Where " + std::string(5000, 'x');
    // Truncates the string to the 22-character prefix "Select a From X Where ", leaving only the
    // NOT chain to append.
    nots.replace(22, std::string::npos, "");
    for (int i = 0; i < 5000; ++i) nots += "NOT ";
    // The 63rd NOT would need factor at depth 65, beyond kMaxWqlNesting, so this fails long before
    // 5000.
    EXPECT_FALSE(parse_wql(nots + "a = 1").ok());
    // Twenty parentheses are the most that fit: the innermost factor sits at depth 62, and a 21st
    // would reach 65.
    std::string fine =
        "Select a From X Where " + std::string(20, '(') + "a = 1" + std::string(20, ')');
    EXPECT_TRUE(parse_wql(fine).ok());
}

}  // namespace
}  // namespace telvo::wmi
