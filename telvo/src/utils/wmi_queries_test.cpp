/*
 * Tests the WMI readings against ScriptedWmi, which acts as both locator and services and can
 * fail, return chosen rows or block a query in progress. The same readings are then run through
 * the platform locator over a fixture file tree. The scripted tests cover each worker's mapping
 * from rows to answers and the relay's handling of workers that send nothing, throw or send twice.
 * They also check, through the query log, that two askers on one channel run in turn, and that
 * LocalInfo cells are set only once.
 */
#include "telvo/src/utils/wmi_queries.h"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <future>
#include <mutex>
#include <thread>
#include <vector>

#include "tests/fixtures/fixture_tree.h"

namespace telvo {
namespace {

// A WMI connection whose answers and failures the test decides. exec_query can be held until
// the test releases it, and every query is logged as it starts and ends.
class ScriptedWmi final : public wmi::Locator,
                          public wmi::Services,
                          public std::enable_shared_from_this<ScriptedWmi> {
  public:
    // The script is called outside the mutex after a query is released, so a test may swap it
    // between asks; the default returns no rows.
    std::function<Result<std::vector<wmi::Row>>(std::string_view)> answer =
        [](std::string_view) -> Result<std::vector<wmi::Row>> { return std::vector<wmi::Row>{}; };
    bool refuse_connection = false;

    Result<std::shared_ptr<wmi::Services>> connect_server(std::string_view) override {
        if (refuse_connection) return Error{"RPC server unavailable"};
        // The fake returns itself as the services, so connection and query state live in one
        // object; shared_from_this requires shared_ptr ownership, which the fixture's make_shared
        // provides.
        return std::shared_ptr<wmi::Services>(shared_from_this());
    }

    Result<std::vector<wmi::Row>> exec_query(std::string_view, std::string_view wql) override {
        std::unique_lock lock(mutex_);
        // Only the first twelve characters of the WQL are logged, which is enough to tell the
        // queries apart.
        log_.push_back("begin " + std::string(wql.substr(0, 12)));
        ++started_;
        changed_.notify_all();
        // While held_ is set, the query stops here with its begin logged and started_ counted,
        // which is how tests see a worker in progress.
        changed_.wait(lock, [&] { return !held_; });
        log_.push_back("end " + std::string(wql.substr(0, 12)));
        // The lock is dropped before the script runs, so the answer is produced without the log
        // mutex held.
        lock.unlock();
        return answer(wql);
    }

    void hold() {
        std::lock_guard lock(mutex_);
        held_ = true;
    }
    void release() {
        {
            std::lock_guard lock(mutex_);
            held_ = false;
        }
        changed_.notify_all();
    }
    void wait_started(int n) {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [&] { return started_ >= n; });
    }
    int started() {
        std::lock_guard lock(mutex_);
        return started_;
    }
    std::vector<std::string> log() {
        std::lock_guard lock(mutex_);
        return log_;
    }

  private:
    std::mutex mutex_;
    std::condition_variable changed_;
    bool held_ = false;
    int started_ = 0;
    std::vector<std::string> log_;
};

std::vector<wmi::Row> one_row(std::string name, wmi::Value value) {
    wmi::Row row;
    row.set(std::move(name), std::move(value));
    return {row};
}

class WmiQueriesTest : public ::testing::Test {
  protected:
    std::shared_ptr<ScriptedWmi> wmi = std::make_shared<ScriptedWmi>();
    WmiChannel channel;
};

// Case is kept as written, and the first well-formed braced GUID wins even after a malformed
// brace; an unbraced GUID, a short group or a non-hex digit gives nothing.
TEST(ExtractFirmwareId, TakesTheFirstBracedGuidAsWritten) {
    struct Case {
        const char* device_id;
        std::optional<std::string> id;
    } cases[] = {
        {"UEFI\\RES_{2a1b3c4d-1111-2222-3333-444455556666}\\0", "2a1b3c4d"},
        {"UEFI\\RES_{2A1B3C4D-1111-2222-3333-444455556666}\\0", "2A1B3C4D"},
        {"{0000000A-1111-2222-3333-444455556666}{0000000B-1111-2222-3333-444455556666}",
         "0000000A"},
        {"{bad}{0000000C-1111-2222-3333-444455556666}", "0000000C"},
        {"UEFI\\RES_2a1b3c4d-1111-2222-3333-444455556666", std::nullopt},
        {"{2a1b3c4d-1111-2222-3333-44445555666}", std::nullopt},
        {"{2a1b3c4g-1111-2222-3333-444455556666}", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(extract_firmware_id(c.device_id), c.id) << c.device_id;
}

TEST_F(WmiQueriesTest, BiosVersion) {
    wmi->answer = [](std::string_view) {
        return one_row("SMBIOSBIOSVersion", std::string("N.1.07ABC05"));
    };
    EXPECT_EQ(read_bios_version(channel, wmi), "N.1.07ABC05");
    wmi->answer = [](std::string_view) { return std::vector<wmi::Row>{}; };
    // An empty result still answers BiosVersion, so the reader sees the fallback text rather than
    // nothing.
    EXPECT_EQ(read_bios_version(channel, wmi), "Unknown Version");
    wmi->answer = [](std::string_view) { return one_row("SMBIOSBIOSVersion", wmi::Value{}); };
    EXPECT_EQ(read_bios_version(channel, wmi), "Unknown Version");
    wmi->answer = [](std::string_view) -> Result<std::vector<wmi::Row>> {
        return Error{"Invalid class"};
    };
    // A failed query or a refused connection makes the worker answer NotFound, which the reader
    // turns into nothing.
    EXPECT_EQ(read_bios_version(channel, wmi), std::nullopt);
    wmi->refuse_connection = true;
    EXPECT_EQ(read_bios_version(channel, wmi), std::nullopt);
}

TEST_F(WmiQueriesTest, FirmwareIdFallsBackToZeros) {
    wmi->answer = [](std::string_view) {
        return one_row("DeviceID",
                       std::string("UEFI\\RES_{0A1B2C3D-1111-2222-3333-444455556666}\\0"));
    };
    EXPECT_EQ(read_firmware_id(channel, wmi), "0A1B2C3D");
    wmi->answer = [](std::string_view) { return std::vector<wmi::Row>{}; };
    // An empty result, a DeviceID without a GUID and a refused connection all end in the zeros
    // fallback.
    EXPECT_EQ(read_firmware_id(channel, wmi), "00000000");
    wmi->answer = [](std::string_view) {
        return one_row("DeviceID", std::string("ACPI\\PNP0C14"));
    };
    EXPECT_EQ(read_firmware_id(channel, wmi), "00000000");
    wmi->refuse_connection = true;
    EXPECT_EQ(read_firmware_id(channel, wmi), "00000000");
}

// The 26 case expects from_wmi(26) to equal from_wmi(10). A text "2" is not read as a 16-bit
// number and gives NotFound, while the network worker only counts rows and still answers true.
TEST_F(WmiQueriesTest, BatteryAndNetworkAnswers) {
    struct Case {
        std::function<Result<std::vector<wmi::Row>>(std::string_view)> rows;
        WmiAnswer battery;
        WmiAnswer network;
    } cases[] = {
        {[](std::string_view) { return one_row("BatteryStatus", std::uint16_t{2}); },
         BatteryState::from_wmi(2), NetworkEnabled{true}},
        {[](std::string_view) { return one_row("BatteryStatus", std::uint16_t{26}); },
         BatteryState::from_wmi(10), NetworkEnabled{true}},
        {[](std::string_view) { return one_row("BatteryStatus", std::string("2")); }, NotFound{},
         NetworkEnabled{true}},
        {[](std::string_view) { return std::vector<wmi::Row>{}; }, NotFound{},
         NetworkEnabled{false}},
        {[](std::string_view) -> Result<std::vector<wmi::Row>> { return Error{"down"}; },
         NotFound{}, NotFound{}},
    };
    for (const auto& c : cases) {
        wmi->answer = c.rows;
        EXPECT_EQ(ask_wmi(channel, &query_battery_status, BATTERY_STATUS_WQL, wmi), c.battery);
        EXPECT_EQ(ask_wmi(channel, &query_network_state, NETWORK_STATE_WQL, wmi), c.network);
    }
}

TEST_F(WmiQueriesTest, WorkersThatMisbehaveStillGiveOneAnswer) {
    auto silent = [](Sender<WmiAnswer>, std::string, wmi::LocatorPtr) {};
    auto throwing = [](Sender<WmiAnswer>, std::string, wmi::LocatorPtr) {
        throw std::runtime_error("COM failure");
    };
    auto twice = [](Sender<WmiAnswer> s, std::string, wmi::LocatorPtr) {
        s.send(FirmwareId{"11111111"});
        s.send(FirmwareId{"22222222"});
    };
    // silent and throwing both end without an answer, so the relay substitutes NotFound.
    EXPECT_EQ(ask_wmi(channel, silent, "q", wmi), WmiAnswer(NotFound{}));
    EXPECT_EQ(ask_wmi(channel, throwing, "q", wmi), WmiAnswer(NotFound{}));
    // Only the first of the two sends is forwarded; the second stays in the worker's private
    // channel.
    EXPECT_EQ(ask_wmi(channel, twice, "q", wmi), WmiAnswer(FirmwareId{"11111111"}));
    // The second answer of that worker must not reach the next asker.
    wmi->answer = [](std::string_view) { return std::vector<wmi::Row>{}; };
    EXPECT_EQ(ask_wmi(channel, &query_network_state, NETWORK_STATE_WQL, wmi),
              WmiAnswer(NetworkEnabled{false}));
}

TEST_F(WmiQueriesTest, BatteryQueryWaitsForARunningFirmwareQuery) {
    wmi->answer = [](std::string_view wql) -> Result<std::vector<wmi::Row>> {
        if (wql == BATTERY_STATUS_WQL) return one_row("BatteryStatus", std::uint16_t{3});
        return one_row("SMBIOSBIOSVersion", std::string("N.1.07ABC05"));
    };
    // hold makes the first query stop inside exec_query after logging its begin, so the BIOS asker
    // keeps the channel locked.
    wmi->hold();
    auto firmware = std::async(std::launch::async, [&] { return read_bios_version(channel, wmi); });
    // Waiting for the first begin makes sure the firmware asker holds the lock before the battery
    // asker starts.
    wmi->wait_started(1);
    auto battery = std::async(std::launch::async, [&] {
        return ask_wmi(channel, &query_battery_status, BATTERY_STATUS_WQL, wmi);
    });
    // Whenever the battery asker arrives, it cannot start its worker while the firmware query
    // holds the channel.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    // A count still at one after the pause shows the battery worker has not begun its query.
    EXPECT_EQ(wmi->started(), 1);
    wmi->release();
    EXPECT_EQ(firmware.get(), "N.1.07ABC05");
    EXPECT_EQ(battery.get(), WmiAnswer(BatteryState::from_wmi(3)));
    const std::vector<std::string> expected{"begin Select SMBIO", "end Select SMBIO",
                                            "begin Select Batte", "end Select Batte"};
    // The BIOS query ends before the battery query begins, so the two never overlap.
    EXPECT_EQ(wmi->log(), expected);
}

TEST_F(WmiQueriesTest, TwoCallersShareOneFirmwareQuery) {
    LocalInfo local;
    wmi->answer = [](std::string_view) {
        return one_row("DeviceID",
                       std::string("UEFI\\RES_{2a1b3c4d-1111-2222-3333-444455556666}\\0"));
    };
    // The first caller's query is held, so the second caller arrives while the cell is still being
    // filled.
    wmi->hold();
    auto first =
        std::async(std::launch::async, [&] { return init_firmware_id(local, channel, wmi); });
    wmi->wait_started(1);
    auto second =
        std::async(std::launch::async, [&] { return init_firmware_id(local, channel, wmi); });
    wmi->release();
    EXPECT_EQ(first.get(), "2a1b3c4d");
    EXPECT_EQ(second.get(), "2a1b3c4d");
    // A single started query means the second caller waited for the cell instead of querying
    // again.
    EXPECT_EQ(wmi->started(), 1);
    // Set once: a later change on the machine is not seen.
    wmi->answer = [](std::string_view) { return std::vector<wmi::Row>{}; };
    EXPECT_EQ(init_firmware_id(local, channel, wmi), "2a1b3c4d");
}

TEST_F(WmiQueriesTest, FailedBiosQueryStoresTheEmptyText) {
    LocalInfo local;
    wmi->refuse_connection = true;
    EXPECT_EQ(init_bios_version(local, channel, wmi), "");
    wmi->refuse_connection = false;
    wmi->answer = [](std::string_view) { return one_row("SMBIOSBIOSVersion", std::string("x")); };
    // The empty text from the failed first read stays in the cell even though the query now
    // succeeds.
    EXPECT_EQ(init_bios_version(local, channel, wmi), "");
}

TEST(WmiQueriesOnFixtures, ExactTextsRunAgainstTheMachineClasses) {
    testing::FixtureTree tree;
    tree.write("class/dmi/id/bios_version", "N.1.07ABC05\n");
    tree.write("firmware/efi/esrt/entries/entry0/fw_class",
               "0A1B2C3D-1111-2222-3333-444455556666\n");
    tree.write("firmware/efi/esrt/entries/entry0/fw_type", "1\n");
    tree.write("class/power_supply/BAT0/type", "Battery\n");
    tree.write("class/power_supply/BAT0/status", "Full\n");
    tree.write("class/net/eth0/flags", "0x1003\n");
    // The platform locator is built over the fixture tree, so the real WQL texts run against the
    // written files.
    auto locator = wmi::system_locator(SystemPaths{tree.root(), "/proc"});
    WmiChannel channel;
    LocalInfo local;
    // The fixture's bios_version text and the leading eight digits of fw_class come back through
    // the real query texts; for this tree, battery expects from_wmi(2) and network expects true.
    EXPECT_EQ(init_bios_version(local, channel, locator), "N.1.07ABC05");
    EXPECT_EQ(init_firmware_id(local, channel, locator), "0A1B2C3D");
    EXPECT_EQ(ask_wmi(channel, &query_battery_status, BATTERY_STATUS_WQL, locator),
              WmiAnswer(BatteryState::from_wmi(2)));
    EXPECT_EQ(ask_wmi(channel, &query_network_state, NETWORK_STATE_WQL, locator),
              WmiAnswer(NetworkEnabled{true}));
}

TEST(WmiQueriesOnFixtures, EmptyMachine) {
    testing::FixtureTree tree;
    auto locator = wmi::system_locator(SystemPaths{tree.root(), "/proc"});
    WmiChannel channel;
    // With an empty tree the readers fall back: "Unknown Version" for the BIOS, zeros for the
    // firmware id, NotFound for the battery and false for the network, since no rows come back.
    EXPECT_EQ(read_bios_version(channel, locator), "Unknown Version");
    EXPECT_EQ(read_firmware_id(channel, locator), "00000000");
    EXPECT_EQ(ask_wmi(channel, &query_battery_status, BATTERY_STATUS_WQL, locator),
              WmiAnswer(NotFound{}));
    EXPECT_EQ(ask_wmi(channel, &query_network_state, NETWORK_STATE_WQL, locator),
              WmiAnswer(NetworkEnabled{false}));
}

}  // namespace
}  // namespace telvo
