/*
 * Tests the providers end to end through system_locator over a fixture tree, and the pure helpers
 * directly. ProvidersTest writes sysfs-like files into its FixtureTree, and run_in connects to
 * ROOT\CIMV2 and runs WQL over that tree. The firmware cases each build a fresh tree, so one
 * case's ESRT entries cannot reach the next.
 */
#include <gtest/gtest.h>

#include <string>

#include "platform/wmi/battery_provider.h"
#include "platform/wmi/firmware_entity_provider.h"
#include "platform/wmi/locator.h"
#include "platform/wmi/network_adapter_provider.h"
#include "tests/fixtures/fixture_tree.h"

namespace telvo::wmi {
namespace {

// The Where keeps only Firmware-class rows whose Description is one of the listed texts. This is
// how fw_type 2 entries, described as "Device Firmware", are left out of the results.
constexpr const char* kFirmwareWql =
    "Select DeviceID From Win32_PnPEntity Where PnpClass='Firmware' And (Description = 'System "
    "Firmware' Or Description = '系统固件' Or Description = 'Microprogramme système')";

class ProvidersTest : public ::testing::Test {
  protected:
    Result<std::vector<Row>> run(const std::string& wql) { return run_in(tree, wql); }
    static Result<std::vector<Row>> run_in(const testing::FixtureTree& t, const std::string& wql) {
        // A new locator is built for each query, so every run reads the tree as it is at that
        // moment.
        auto services =
            system_locator(SystemPaths{t.root(), "/proc"})->connect_server("ROOT\\CIMV2");
        // A connection failure comes back as the query's error, so callers check one Result.
        if (!services) return services.error();
        return (*services)->exec_query("WQL", wql);
    }
    static void esrt(const testing::FixtureTree& t, int n, const std::string& guid,
                     const std::string& type) {
        // The caller numbers the entry folders from 0, in the order of the case's entries.
        const std::string dir = "firmware/efi/esrt/entries/entry" + std::to_string(n) + "/";
        // Values end in a newline, as kernel attribute files do.
        t.write(dir + "fw_class", guid + "\n");
        t.write(dir + "fw_type", type + "\n");
    }
    void battery(const std::string& name, const std::string& status, const std::string& level) {
        const std::string dir = "class/power_supply/" + name + "/";
        tree.write(dir + "type", "Battery\n");
        tree.write(dir + "status", status + "\n");
        tree.write(dir + "capacity_level", level + "\n");
    }

    testing::FixtureTree tree;
};

TEST_F(ProvidersTest, BiosVersionFromDmi) {
    tree.write("class/dmi/id/bios_version", "N.1.07ABC05\n");
    auto rows = run("Select SMBIOSBIOSVersion From Win32_Bios");
    ASSERT_TRUE(rows.ok());
    // bios_version alone is enough for one Win32_Bios row.
    ASSERT_EQ(rows->size(), 1u);
    EXPECT_EQ((*rows)[0].get_string("SMBIOSBIOSVersion"), "N.1.07ABC05");
}

TEST_F(ProvidersTest, NoDmiGivesNoBiosRow) {
    auto rows = run("Select SMBIOSBIOSVersion From Win32_Bios");
    ASSERT_TRUE(rows.ok());
    // With no DMI folder the query still succeeds, with zero rows rather than an error.
    EXPECT_TRUE(rows->empty());
}

TEST_F(ProvidersTest, FirmwareEntitiesFollowTheEsrt) {
    struct Case {
        const char* name;
        std::vector<std::pair<std::string, std::string>> entries;  // guid, fw_type
        std::vector<std::string> expected;
    } cases[] = {
        {"none", {}, {}},
        {"one system",
         {{"2a1b3c4d-1111-2222-3333-444455556666", "1"}},
         {"UEFI\\RES_{2a1b3c4d-1111-2222-3333-444455556666}\\0"}},
        {"upper case kept",
         {{"2A1B3C4D-1111-2222-3333-444455556666", "1"}},
         {"UEFI\\RES_{2A1B3C4D-1111-2222-3333-444455556666}\\0"}},
        {"device firmware is left out",
         {{"0000aaaa-1111-2222-3333-444455556666", "2"},
          {"0000bbbb-1111-2222-3333-444455556666", "1"}},
         {"UEFI\\RES_{0000bbbb-1111-2222-3333-444455556666}\\0"}},
        {"two system entries in N order",
         {{"00000001-1111-2222-3333-444455556666", "1"},
          {"00000002-1111-2222-3333-444455556666", "1"}},
         {"UEFI\\RES_{00000001-1111-2222-3333-444455556666}\\0",
          "UEFI\\RES_{00000002-1111-2222-3333-444455556666}\\0"}},
    };
    for (const auto& c : cases) {
        // mkdir makes the entries folder exist even for the "none" case, which therefore tests an
        // empty ESRT rather than a missing one.
        testing::FixtureTree fresh;
        fresh.mkdir("firmware/efi/esrt/entries");
        int n = 0;
        for (const auto& [guid, type] : c.entries) esrt(fresh, n++, guid, type);
        auto rows = run_in(fresh, kFirmwareWql);
        ASSERT_TRUE(rows.ok()) << c.name;
        std::vector<std::string> got;
        // get_string is dereferenced, so every returned row must carry a DeviceID.
        for (const Row& row : *rows) got.push_back(*row.get_string("DeviceID"));
        EXPECT_EQ(got, c.expected) << c.name;
    }
}

TEST(EsrtOrder, SortsByEntryNumber) {
    // entry10 after entry2 shows numeric order, not string order. "other", "entry" with no number
    // and "entryx" are dropped.
    EXPECT_EQ(esrt_entry_order({"entry10", "entry2", "entry1", "other", "entry", "entryx"}),
              (std::vector<std::string>{"entry1", "entry2", "entry10"}));
}

TEST(BatteryStatus, MapsKernelStatesToWindowsValues) {
    struct Case {
        std::optional<std::string> status, level;
        std::uint16_t expected;
    } cases[] = {
        {"Discharging", "Normal", 1},   {"Discharging", "Low", 4},
        {"Discharging", "Critical", 5}, {"Discharging", std::nullopt, 1},
        {"Charging", "Low", 2},         {"Full", "Full", 2},
        {"Not charging", "Normal", 2},  {std::nullopt, std::nullopt, 2},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(battery_status(c.status, c.level), c.expected)
            << c.status.value_or("-") << "/" << c.level.value_or("-");
    }
}

TEST_F(ProvidersTest, BatteriesOnlyFromBatterySupplies) {
    // A supply of type Mains must not produce a Win32_Battery row.
    tree.write("class/power_supply/AC/type", "Mains\n");
    battery("BAT1", "Charging", "Normal");
    // BAT1 is written first, yet row 0 is expected to be BAT0's Critical (5), so rows must follow
    // the supply names, not the order the files were written.
    battery("BAT0", "Discharging", "Critical");
    auto rows = run("Select BatteryStatus From Win32_Battery");
    ASSERT_TRUE(rows.ok());
    ASSERT_EQ(rows->size(), 2u);
    EXPECT_EQ((*rows)[0].get_u16("BatteryStatus"), 5);
    EXPECT_EQ((*rows)[1].get_u16("BatteryStatus"), 2);
}

TEST_F(ProvidersTest, NoBatteryGivesNoRow) {
    tree.write("class/power_supply/AC/type", "Mains\n");
    auto rows = run("Select BatteryStatus From Win32_Battery");
    ASSERT_TRUE(rows.ok());
    EXPECT_TRUE(rows->empty());
}

TEST(NetEnabled, ReadsTheUpBit) {
    EXPECT_EQ(net_enabled("0x1003"), true);
    EXPECT_EQ(net_enabled("0x1002"), false);
    EXPECT_EQ(net_enabled("0x0"), false);
    EXPECT_EQ(net_enabled("0x"), std::nullopt);
    EXPECT_EQ(net_enabled("up"), std::nullopt);
    EXPECT_EQ(net_enabled(std::nullopt), std::nullopt);
}

TEST_F(ProvidersTest, NetworkQueryCountsEnabledAdaptersButNotLoopback) {
    const char* wql = "Select NetEnabled From Win32_NetworkAdapter Where NetEnabled = true";
    // lo has the up bit set (0x9) but is excluded by name. eth0's 0x1002 is down, so the first
    // query matches nothing.
    tree.write("class/net/lo/flags", "0x9\n");
    tree.write("class/net/eth0/flags", "0x1002\n");
    auto none = run(wql);
    ASSERT_TRUE(none.ok());
    EXPECT_TRUE(none->empty());
    // Written after the first query, wlan0 appears in the second one, which shows that each query
    // rereads the tree.
    tree.write("class/net/wlan0/flags", "0x1003\n");
    auto one = run(wql);
    ASSERT_TRUE(one.ok());
    ASSERT_EQ(one->size(), 1u);
    EXPECT_EQ((*one)[0].get_bool("NetEnabled"), true);
}

TEST_F(ProvidersTest, OnlyCimv2CanBeConnected) {
    auto locator = system_locator(SystemPaths{tree.root(), "/proc"});
    EXPECT_TRUE(locator->connect_server("ROOT\\CIMV2").ok());
    // Lower case and the "\\.\" prefix are accepted; ROOT\WMI is refused.
    EXPECT_TRUE(locator->connect_server("\\\\.\\root\\cimv2").ok());
    EXPECT_FALSE(locator->connect_server("ROOT\\WMI").ok());
    // Forward slashes work as separators.
    auto services = locator->connect_server("root/cimv2");
    ASSERT_TRUE(services.ok());
    // The language is checked on each query, after a successful connection.
    EXPECT_FALSE((*services)->exec_query("SQL", "Select SMBIOSBIOSVersion From Win32_Bios").ok());
}

}  // namespace
}  // namespace telvo::wmi
