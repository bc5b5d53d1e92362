/*
 * Drives command_dispatch through the command fixture. The cases check that unknown names are
 * rejected by name, that inline commands have answered when the call returns, that asynchronous
 * ones answer from their task with the right JSON shape, and that a failure inside a lock holder
 * leaves the lock free for later commands. Answers are compared as exact JSON texts.
 */
#include "telvo/src/commands/command_dispatch.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "telvo/src/commands/command_answers.h"
#include "telvo/src/commands/srv_info_cache.h"
#include "telvo/src/commands/testing/command_fixture.h"
#include "telvo/src/download/sha256_hex.h"

namespace telvo {
namespace {

using testing::CommandFixture;
using Json = nlohmann::json;

class CommandDispatch : public CommandFixture {};

TEST_F(CommandDispatch, RejectsEveryNameOutsideTheTableByName) {
    // Near misses of real names: case changes, one letter added or dropped, surrounding spaces,
    // and a real name followed by a NUL byte, which a C-string comparison would have matched.
    const std::string names[] = {
        "",
        "BH_DOWNLOAD",
        "Bh_download",
        "bh_downloads",
        "h_download",
        "bhu_Stop",
        "scan_bhu ",
        " scan_bhu",
        "scanbhu",
        "get_battery_status2",
        "uefi_version_a_jou",
        "bhu_version_a_jourr",
        "command",
        std::string("scan_bhu\0", 9),
    };
    for (const auto& name : names) {
        auto answer = invoke(name);
        ASSERT_TRUE(answer.answered()) << name;
        // The rejection text echoes the name exactly as given, NUL byte included.
        EXPECT_EQ(answer.wait(), std::make_pair(false, "command " + name + " not found")) << name;
    }
    // No rejected name led to a request to the update server.
    EXPECT_TRUE(server_->requests().empty());
}

TEST_F(CommandDispatch, SynchronousCommandsHaveAnsweredWhenDispatchReturns) {
    const std::pair<std::string, std::string> answers[] = {
        {"bhu_version_a_jour", "false"},
        {"uefi_version_a_jour", "false"},
        {"bhu_stop", "true"},
        {"uefi_stop", "true"},
    };
    // With nothing cached, both version checks answer false; the stop commands answer true.
    for (const auto& [name, json] : answers) {
        auto answer = invoke(name);
        ASSERT_TRUE(answer.answered()) << name;
        EXPECT_EQ(answer.wait(), std::make_pair(true, json)) << name;
    }
}

TEST_F(CommandDispatch, SystemQueriesReadTheMachineOnEveryCall) {
    EXPECT_EQ(call("get_battery_status"), "null");
    EXPECT_EQ(call("get_network_state"), "false");
    // The fake sys folder supplies the readings: a loopback interface alone still reads as no
    // network, and only adding eth0 turns it true.
    write_file(sys_ / "class/power_supply/BAT0/type", "Battery\n");
    write_file(sys_ / "class/power_supply/BAT0/status", "Charging\n");
    write_file(sys_ / "class/net/lo/flags", "0x9\n");
    EXPECT_EQ(call("get_network_state"), "false");
    write_file(sys_ / "class/net/eth0/flags", "0x1003\n");
    // The battery files written above change this answer, so nothing from the first call was kept.
    EXPECT_EQ(call("get_battery_status"), R"({"Unknown":2})");
    EXPECT_EQ(call("get_network_state"), "true");
    write_file(sys_ / "class/power_supply/BAT0/status", "Discharging\n");
    write_file(sys_ / "class/power_supply/BAT0/capacity_level", "Critical\n");
    EXPECT_EQ(call("get_battery_status"), R"({"Critical":5})");
}

TEST_F(CommandDispatch, AsynchronousCommandsAnswerFromTheirTask) {
    ASSERT_TRUE(state_->local.installed_bhu.set("1.02.3.4"));
    serve("/APup/02/APUpdate.json",
          R"({"ap_version":"1.02.3.5","ap_path":"/p.zip","ap_checksum":"0"})");
    server_->gate("/APup/02/APUpdate.json");
    auto fetch = invoke("bh_fetch_then_parse_bck");
    // The task waits at the server's gate, so dispatch returned without an answer.
    EXPECT_FALSE(fetch.answered());
    // Released only once the request has arrived, so the task is known to be waiting at the gate.
    ASSERT_TRUE(server_->wait_for_requests("/APup/02/APUpdate.json", 1));
    server_->release("/APup/02/APUpdate.json");
    EXPECT_EQ(fetch.wait(), std::make_pair(true, std::string("\"1.02.3.5\"")));
}

// Local cells are set but no records are cached and none of these documents is served here:
// downloads and upgrades answer false, fetches null, and scans return their cell's text.
TEST_F(CommandDispatch, AsynchronousAnswersHaveTheirJsonShapes) {
    ASSERT_TRUE(state_->local.installed_bhu.set("1.02.3.4"));
    ASSERT_TRUE(state_->local.installed_bios.set("N.1.07ABC05"));
    ASSERT_TRUE(state_->local.firmware_id.set("1A2B3C4D"));
    const std::pair<std::string, std::string> answers[] = {
        {"bh_download", "false"},          {"uefi_download", "false"},
        {"bh_upgrade", "false"},           {"uefi_upgrade", "false"},
        {"bh_fetch_then_parse", "null"},   {"bh_fetch_then_parse_bck", "null"},
        {"uefi_fetch_then_parse", "null"}, {"uefi_fetch_then_parse_bck", "null"},
        {"scan_bhu", "\"1.02.3.4\""},      {"scan_uefi", "\"N.1.07ABC05\""},
    };
    for (const auto& [name, json] : answers) {
        EXPECT_EQ(invoke(name).wait(), std::make_pair(true, json)) << name;
    }
}

TEST_F(CommandDispatch, AFailureInsideALockHolderReleasesTheLock) {
    // A firmware file whose hash matches the cached record, so the upgrade gets as far as the
    // process start.
    write_file(data_ / "fw.bin", "firmware");
    cache_uefi("N.1.07ABC06", "/files/fw.bin", sha256_hex("firmware"));
    processes_->make_starts_throw();
    // The start fails while the upgrade holds srv_info for reading; the start was attempted,
    // and that is what the answer says.
    EXPECT_EQ(call("uefi_upgrade"), "true");
    EXPECT_EQ(starts().size(), 1u);
    // A fetch needs srv_info for writing: it proceeds.
    serve("/bhu.json", R"({"ap_version":"1.02.3.5","ap_path":"/p.zip","ap_checksum":"0"})");
    server_->answer_post("/BHU", "bhu.json");
    ASSERT_TRUE(state_->local.firmware_id.set("1A2B3C4D"));
    // Had the upgrade's read lock stayed held, this call would block instead of answering.
    EXPECT_EQ(call("bh_fetch_then_parse"), "\"1.02.3.5\"");
    EXPECT_EQ(call("uefi_version_a_jour"), "false");
}

TEST(CommandAnswers, TextsAreJsonStringsEvenWhenNotUtf8) {
    EXPECT_EQ(json_optional_string(std::nullopt), "null");
    EXPECT_EQ(json_optional_string("1.02.3.4"), "\"1.02.3.4\"");
    EXPECT_EQ(json_optional_string("a\"b\\c\n"), R"("a\"b\\c\n")");
    // A 0xFF byte is not UTF-8 and comes out as the three bytes of U+FFFD.
    EXPECT_EQ(json_optional_string(std::string("1.0\xff")), "\"1.0\xEF\xBF\xBD\"");
    EXPECT_EQ(json_bool(true), "true");
    EXPECT_EQ(command_not_found("x"), "command x not found");
}

}  // namespace
}  // namespace telvo
