/*
 * Checks, by dispatching the commands as the page would, that scan_bhu asks PowerShell again until
 * a run delivers text and then keeps answering that stored text, even when it is empty. It also
 * checks that scan_uefi reads the firmware version from the fixture's sys tree only once.
 */
#include "telvo/src/commands/scan_commands.h"

#include <gtest/gtest.h>

#include "telvo/src/commands/testing/command_fixture.h"

namespace telvo {
namespace {

using testing::CommandFixture;

class ScanCommands : public CommandFixture {};

TEST_F(ScanCommands, CompanionVersionIsAskedUntilPowerShellDelivers) {
    // No output is set, so the fixture's PowerShell cannot be started: each call answers null, and
    // the next call runs PowerShell again.
    EXPECT_EQ(call("scan_bhu"), "null");
    EXPECT_EQ(call("scan_bhu"), "null");
    EXPECT_EQ(processes_->powershell_runs(), 2);
    // The surrounding CR LF pairs are trimmed, as the expected answer shows.
    processes_->set_powershell_output("\r\n1.02.3.4\r\n\r\n");
    EXPECT_EQ(call("scan_bhu"), "\"1.02.3.4\"");
    processes_->set_powershell_output("9.99.9.9");
    EXPECT_EQ(call("scan_bhu"), "\"1.02.3.4\"");
    EXPECT_EQ(processes_->powershell_runs(), 3);
}

// An empty text still counts as delivered, so later output is never asked for.
TEST_F(ScanCommands, AnEmptyPowerShellOutputIsKept) {
    processes_->set_powershell_output("\r\n");
    EXPECT_EQ(call("scan_bhu"), "\"\"");
    processes_->set_powershell_output("1.02.3.4");
    EXPECT_EQ(call("scan_bhu"), "\"\"");
}

TEST_F(ScanCommands, FirmwareVersionIsReadOnce) {
    write_file(sys_ / "class/dmi/id/bios_version", "N.1.07ABC05\n");
    auto first = invoke("scan_uefi");
    auto second = invoke("scan_uefi");
    EXPECT_EQ(first.json(), "\"N.1.07ABC05\"");
    EXPECT_EQ(second.json(), "\"N.1.07ABC05\"");
    // The file changes after the first read, yet the stored value is still answered.
    write_file(sys_ / "class/dmi/id/bios_version", "N.1.08ABC06\n");
    EXPECT_EQ(call("scan_uefi"), "\"N.1.07ABC05\"");
}

TEST_F(ScanCommands, FirmwareWithoutAVersionTextIsUnknown) {
    EXPECT_EQ(call("scan_uefi"), "\"Unknown Version\"");
}

}  // namespace
}  // namespace telvo
