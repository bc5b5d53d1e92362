/*
 * Tests QueryEngine against a ProviderSet built fresh for each query. The set holds static class
 * providers, which return fixed rows or an error, and static association providers, which return
 * fixed links. The cases cover WHERE filtering with case-insensitive names and strings, AND/OR
 * precedence, NOT and <>, boolean literals and IS NULL, projection of the selected properties,
 * WMI-style failure messages, and ASSOCIATORS OF walks in both directions. entity() builds rows
 * and ids() reduces results to DeviceID lists, so most checks compare plain string vectors.
 */
#include "platform/wmi/query_engine.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>

namespace telvo::wmi {
namespace {

// Serves one class with fixed declarations and a fixed result. The key property is "DeviceID" for
// every instance. Keeping rows_ as a Result lets one instance stand for a provider whose read
// fails, as Win32_Broken does.
class StaticProvider final : public ClassProvider {
  public:
    StaticProvider(std::string name, std::vector<PropertyDecl> decls, Result<std::vector<Row>> rows)
        : name_(std::move(name)), decls_(std::move(decls)), rows_(std::move(rows)) {}
    std::string_view class_name() const override { return name_; }
    const std::vector<PropertyDecl>& properties() const override { return decls_; }
    std::string_view key_property() const override { return "DeviceID"; }
    Result<std::vector<Row>> instances() const override { return rows_; }

  private:
    std::string name_;
    std::vector<PropertyDecl> decls_;
    Result<std::vector<Row>> rows_;
};

// Association provider whose links() returns the fixed list and never fails. Each Association
// pairs two (class, key) references.
class StaticLinks final : public AssociationProvider {
  public:
    StaticLinks(std::string name, std::vector<Association> links)
        : name_(std::move(name)), links_(std::move(links)) {}
    std::string_view class_name() const override { return name_; }
    Result<std::vector<Association>> links() const override { return links_; }

  private:
    std::string name_;
    std::vector<Association> links_;
};

const std::vector<PropertyDecl> kEntity{
    {"DeviceID", CimType::String}, {"PNPClass", CimType::String}, {"Description", CimType::String}};

Row entity(std::string id, std::string cls, std::string description) {
    return Row{{"DeviceID", std::move(id)},
               {"PNPClass", std::move(cls)},
               {"Description", std::move(description)}};
}

std::vector<std::string> ids(const std::vector<Row>& rows) {
    std::vector<std::string> out;
    for (const Row& r : rows) out.push_back(r.get_string("DeviceID").value_or("<none>"));
    return out;
}

class QueryEngineTest : public ::testing::Test {
  protected:
    // Builds a new set on every call because the providers are held by unique_ptr and the whole
    // set is moved into the engine. Each case therefore calls engine() again.
    QueryEngine engine() {
        ProviderSet set;
        set.classes.push_back(std::make_unique<StaticProvider>(
            "Win32_PnPEntity", kEntity,
            std::vector<Row>{entity("A", "Firmware", "System Firmware"),
                             entity("B", "Firmware", "Device Firmware"),
                             entity("C", "DiskDrive", "Disk drive")}));
        // A second provider of the same class adds its instances after the first one's.
        set.classes.push_back(std::make_unique<StaticProvider>(
            "Win32_PnPEntity", kEntity,
            std::vector<Row>{entity("D", "SCSIAdapter", "NVMe controller")}));
        // Row "x" has no NetEnabled at all, so it is the only row that is null for that property.
        set.classes.push_back(std::make_unique<StaticProvider>(
            "Win32_NetworkAdapter",
            std::vector<PropertyDecl>{{"DeviceID", CimType::String},
                                      {"NetEnabled", CimType::Boolean}},
            std::vector<Row>{Row{{"DeviceID", std::string("eth0")}, {"NetEnabled", true}},
                             Row{{"DeviceID", std::string("wl0")}, {"NetEnabled", false}},
                             Row{{"DeviceID", std::string("x")}}}));
        // Its instances() is an Error, so any query of Win32_Broken fails with that provider's
        // message.
        set.classes.push_back(
            std::make_unique<StaticProvider>("Win32_Broken", kEntity, Error{"Provider failure"}));
        // The key is stored as PHYSICALDRIVE0, while the queries write PhysicalDrive0, so
        // ASSOCIATORS OF must match keys without regard to letter case.
        set.classes.push_back(std::make_unique<StaticProvider>(
            "Win32_DiskDrive", kEntity,
            std::vector<Row>{entity("\\\\.\\PHYSICALDRIVE0", "", "Disk")}));
        set.associations.push_back(std::make_unique<StaticLinks>(
            "Win32_PnPDevice",
            std::vector<Association>{
                {{"Win32_DiskDrive", "\\\\.\\PHYSICALDRIVE0"}, {"Win32_PnPEntity", "C"}}}));
        // Instance C is the second end of every link here, so queries from C walk the links
        // backwards. The "gone" end matches no Win32_PnPEntity instance.
        set.associations.push_back(std::make_unique<StaticLinks>(
            "Win32_SCSIControllerDevice",
            std::vector<Association>{{{"Win32_PnPEntity", "D"}, {"Win32_PnPEntity", "C"}},
                                     {{"Win32_PnPEntity", "gone"}, {"Win32_PnPEntity", "C"}},
                                     {{"Win32_PnPEntity", "B"}, {"Win32_PnPEntity", "C"}}}));
        return QueryEngine(std::move(set));
    }
};

// Worked case: "Firmware And Description = 'x' Or DeviceID = 'C'" gives {"C"} only if AND binds
// tighter, as (false) Or C. Grouped the other way it would be Firmware And (x Or C), which matches
// nothing. With no WHERE, rows of both Win32_PnPEntity providers come back in provider order: A,
// B, C, then D. Comparing the string PnpClass with the number 1 selects nothing and raises no
// error.
TEST_F(QueryEngineTest, WhereSelectsRows) {
    struct Case {
        const char* where;
        std::vector<std::string> expected;
    } cases[] = {
        {"", {"A", "B", "C", "D"}},
        {" Where PnpClass='Firmware'", {"A", "B"}},
        {" Where pnpclass = 'FIRMWARE'", {"A", "B"}},
        {" Where PnpClass='Firmware' And (Description = 'System Firmware' Or Description = 'x')",
         {"A"}},
        {" Where PnpClass='Firmware' And Description = 'x' Or DeviceID = 'C'", {"C"}},
        {" Where Not PnpClass='Firmware'", {"C", "D"}},
        {" Where PnpClass <> 'Firmware'", {"C", "D"}},
        {" Where PnpClass = 1", {}},
        {" Where Description Is Null", {}},
    };
    for (const auto& c : cases) {
        auto rows = engine().run(std::string("Select DeviceID From Win32_PnPEntity") + c.where);
        ASSERT_TRUE(rows.ok()) << c.where << ": " << rows.error().message;
        EXPECT_EQ(ids(*rows), c.expected) << c.where;
    }
}

// Row "x" lacks NetEnabled, so it matches neither = true nor = False, since a comparison with null
// is false. It matches only Is Null. "False" in title case checks that boolean literals ignore
// case.
TEST_F(QueryEngineTest, BooleanLiteralsAndNulls) {
    auto on = engine().run("Select NetEnabled From Win32_NetworkAdapter Where NetEnabled = true");
    ASSERT_TRUE(on.ok());
    ASSERT_EQ(on->size(), 1u);
    EXPECT_EQ((*on)[0].get_bool("NetEnabled"), true);
    auto off = engine().run("Select DeviceID From Win32_NetworkAdapter Where NetEnabled = False");
    ASSERT_TRUE(off.ok());
    EXPECT_EQ(ids(*off), std::vector<std::string>{"wl0"});
    auto null = engine().run("Select DeviceID From Win32_NetworkAdapter Where NetEnabled Is Null");
    ASSERT_TRUE(null.ok());
    EXPECT_EQ(ids(*null), std::vector<std::string>{"x"});
}

TEST_F(QueryEngineTest, RowsCarryTheSelectedPropertiesOnly) {
    auto rows =
        engine().run("Select Description, DeviceID From Win32_PnPEntity Where DeviceID='A'");
    ASSERT_TRUE(rows.ok());
    ASSERT_EQ(rows->size(), 1u);
    EXPECT_EQ((*rows)[0], (Row{{"Description", std::string("System Firmware")},
                               {"DeviceID", std::string("A")}}));
    auto all = engine().run("Select * From Win32_PnPEntity Where DeviceID='D'");
    ASSERT_TRUE(all.ok());
    EXPECT_EQ((*all)[0], entity("D", "SCSIAdapter", "NVMe controller"));
    // A selected property that the instance lacks is still present in the result row, holding a
    // null value.
    auto absent = engine().run("Select NetEnabled From Win32_NetworkAdapter Where DeviceID='x'");
    ASSERT_TRUE(absent.ok());
    ASSERT_NE((*absent)[0].find("NetEnabled"), nullptr);
    EXPECT_TRUE(is_null(*(*absent)[0].find("NetEnabled")));
}

// Only the message prefix is checked. A WHERE on an undeclared property and an ASSOCIATORS OF
// source keyed on Name instead of the key property are both "Invalid query". A well-formed key
// with no instance is "Not found".
TEST_F(QueryEngineTest, FailuresLikeWmi) {
    struct Case {
        const char* wql;
        const char* message_start;
    } cases[] = {
        {"Select X From Win32_Nothing", "Invalid class"},
        {"Select Nope From Win32_PnPEntity", "Invalid query"},
        {"Select DeviceID From Win32_PnPEntity Where Nope = 1", "Invalid query"},
        {"Select DeviceID From", "Invalid query"},
        {"Select DeviceID From Win32_Broken", "Provider failure"},
        {"ASSOCIATORS OF {Win32_Nothing.DeviceID='x'}", "Invalid class"},
        {"ASSOCIATORS OF {Win32_PnPEntity.Name='A'}", "Invalid query"},
        {"ASSOCIATORS OF {Win32_PnPEntity.DeviceID='missing'}", "Not found"},
    };
    for (const auto& c : cases) {
        auto rows = engine().run(c.wql);
        ASSERT_FALSE(rows.ok()) << c.wql;
        EXPECT_THAT(rows.error().message, ::testing::StartsWith(c.message_start)) << c.wql;
    }
}

// Trace from C with AssocClass=Win32_SCSIControllerDevice: the links D–C, gone–C and B–C give D
// and B in link order, and "gone" is skipped. With no filter, the Win32_PnPDevice link comes first
// and adds the drive ahead of them. ResultClass=Win32_DiskDrive from the drive is empty because
// its only link leads to a Win32_PnPEntity.
TEST_F(QueryEngineTest, AssociatorsWalkLinksBothWays) {
    struct Case {
        const char* wql;
        std::vector<std::string> expected;
    } cases[] = {
        {"ASSOCIATORS OF {Win32_DiskDrive.DeviceID='\\\\.\\PhysicalDrive0'} WHERE "
         "ResultClass=Win32_PnPEntity",
         {"C"}},
        {"ASSOCIATORS OF {Win32_DiskDrive.DeviceID='\\\\.\\PhysicalDrive0'} WHERE "
         "ResultClass=Win32_DiskDrive",
         {}},
        // Links to instances that no longer exist are skipped; order follows the links.
        {"ASSOCIATORS OF {Win32_PnPEntity.DeviceID='C'} WHERE "
         "AssocClass=Win32_SCSIControllerDevice",
         {"D", "B"}},
        {"ASSOCIATORS OF {Win32_PnPEntity.DeviceID='D'} WHERE "
         "AssocClass=Win32_SCSIControllerDevice",
         {"C"}},
        {"ASSOCIATORS OF {Win32_PnPEntity.DeviceID='C'}", {"\\\\.\\PHYSICALDRIVE0", "D", "B"}},
    };
    for (const auto& c : cases) {
        auto rows = engine().run(c.wql);
        ASSERT_TRUE(rows.ok()) << c.wql << ": " << rows.error().message;
        EXPECT_EQ(ids(*rows), c.expected) << c.wql;
    }
}

}  // namespace
}  // namespace telvo::wmi
