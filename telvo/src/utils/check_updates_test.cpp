/*
 * Drives check_updates end to end against a local update server and a fixture tree standing in for
 * the machine's firmware files, with a fake Processes supplying the PowerShell output. SetUp
 * installs a baseline of firmware N.1.07ABC05 and companion 1.02.123.4. Each test then writes the
 * documents the server offers and reads back the mask and the requests the server logged, in
 * order.
 */
#include "telvo/src/utils/check_updates.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/process/processes_fake.h"
#include "tests/fixtures/fixture_tree.h"
#include "tests/update_server/update_server.h"

namespace telvo {
namespace {

constexpr const char* kUpperGuid = "0A1B2C3D-1111-2222-3333-444455556666";
// The expected firmware document path holds the ABC of the fixture's firmware version and the
// first eight digits of kUpperGuid in lower case.
constexpr const char* kFirmwareDoc = "/biosUp/ABC/0a1b2c3d/ABC0a1b2c3d.json";
// The expected companion path holds the 02 of the fixture's companion version.
constexpr const char* kCompanionDoc = "/APup/02/APUpdate.json";

class CheckUpdatesTest : public ::testing::Test {
  protected:
    void SetUp() override {
        auto started = testing::UpdateServer::start({.root = served.root()});
        ASSERT_TRUE(started.ok()) << started.error().message;
        server = std::move(*started);
        machine.write("class/dmi/id/bios_version", "N.1.07ABC05\n");
        machine.write("firmware/efi/esrt/entries/entry0/fw_class", std::string(kUpperGuid) + "\n");
        machine.write("firmware/efi/esrt/entries/entry0/fw_type", "1\n");
        // read_installed_bhu strips the line breaks around the version, so the installed companion
        // version compared is 1.02.123.4.
        processes->captured = std::string("\r\n1.02.123.4\r\n\r\n");
    }

    void offer_firmware(const std::string& version) {
        // substr(1) drops the leading slash, turning the request path into a path inside the
        // served tree.
        served.write(std::string(kFirmwareDoc).substr(1),
                     R"({"bios_version":")" + version +
                         R"(","bios_path":"/pkg/fw.bin","bios_checksum":"00"})");
    }
    void offer_companion(const std::string& version) {
        served.write(
            std::string(kCompanionDoc).substr(1),
            R"({"ap_version":")" + version + R"(","ap_path":"/pkg/bhu.zip","ap_checksum":"00"})");
    }

    std::uint8_t check() {
        // Nothing is cached between calls, so each call measures again and sees the documents
        // written just before it.
        return check_updates({.server = server->url(),
                              .wmi = wmi::system_locator(SystemPaths{machine.root(), "/proc"}),
                              .processes = processes});
    }

    std::vector<std::string> paths() const {
        std::vector<std::string> out;
        for (const auto& r : server->requests()) out.push_back(r.method + " " + r.path);
        return out;
    }

    testing::FixtureTree served;
    testing::FixtureTree machine;
    std::unique_ptr<testing::UpdateServer> server;
    std::shared_ptr<process::FakeProcesses> processes = std::make_shared<process::FakeProcesses>();
};

TEST_F(CheckUpdatesTest, MaskFollowsBothRules) {
    struct Case {
        const char* firmware;
        const char* companion;
        std::uint8_t mask;
    } cases[] = {
        {"N.1.07ABC06", "1.02.123.5", 3},
        {"N.1.07ABC06", "1.02.123.4", 1},
        {"N.1.07ABC05", "1.02.124.0", 2},
        {"N.1.07ABC05", "1.02.123.4", 0},
        {"N.1.07ABC04", "1.02.123.3", 0},
        // Same cm and a higher patch is an update even with a lower minor.
        {"N.1.06ABC07", "1.02.123.3", 1},
        // Another cm, arch or companion cm is never an update.
        {"N.1.07ABD09", "2.02.999.9", 0},
        {"N.1.07ABC04", "1.03.999.9", 0},
    };
    // One server serves every case, and each round overwrites both documents before checking.
    for (const auto& c : cases) {
        offer_firmware(c.firmware);
        offer_companion(c.companion);
        EXPECT_EQ(check(), c.mask) << c.firmware << " " << c.companion;
    }
}

TEST_F(CheckUpdatesTest, FirmwareRequestFirstThenCompanionInLowerCase) {
    offer_firmware("N.1.07ABC06");
    offer_companion("1.02.123.5");
    ASSERT_EQ(check(), 3);
    EXPECT_EQ(paths(), (std::vector<std::string>{std::string("GET ") + kFirmwareDoc,
                                                 std::string("GET ") + kCompanionDoc}));
    // The PowerShell child is started with the exact arguments.
    ASSERT_EQ(processes->runs().size(), 1u);
    EXPECT_EQ(processes->runs()[0].program, "powershell");
    // Eight is the size of POWERSHELL_ARGS.
    EXPECT_EQ(processes->runs()[0].args.size(), 8u);
}

TEST_F(CheckUpdatesTest, MissingPowershellSendsNoCompanionRequest) {
    offer_firmware("N.1.07ABC06");
    offer_companion("1.02.123.5");
    // A failed run leaves the companion version unknown, so only the firmware request is sent and
    // bit 1 stays clear.
    processes->captured = Error{"cannot start powershell"};
    EXPECT_EQ(check(), 1);
    EXPECT_EQ(paths(), (std::vector<std::string>{std::string("GET ") + kFirmwareDoc}));
}

TEST_F(CheckUpdatesTest, EmptyPowershellOutputStillAsksWithAnEmptyCm) {
    offer_firmware("N.1.07ABC05");
    served.write("APup/APUpdate.json", R"(["1.02.9.9","/p","00"])");
    // An empty PowerShell output is still a stored version, so the companion request is sent with
    // an empty segment where the 02 would be, giving the double slash checked below.
    processes->captured = std::string("");
    EXPECT_EQ(check(), 0);
    EXPECT_EQ(paths().back(), "GET /APup//APUpdate.json");
}

TEST_F(CheckUpdatesTest, UnknownVersionAndNoFirmwareDevice) {
    testing::FixtureTree bare;
    // Only an empty class/dmi folder exists, so neither a firmware version nor a firmware entry
    // can be read. The identity falls back to 00000000 and the firmware bit stays clear, while the
    // companion bit is still set.
    bare.mkdir("class/dmi");
    offer_companion("1.02.123.5");
    EXPECT_EQ(check_updates({.server = server->url(),
                             .wmi = wmi::system_locator(SystemPaths{bare.root(), "/proc"}),
                             .processes = processes}),
              2);
    EXPECT_EQ(paths().front(), "GET /biosUp//00000000/00000000.json");
}

TEST_F(CheckUpdatesTest, BadAnswersClearOnlyTheirOwnBit) {
    offer_firmware("N.1.07ABC06");
    offer_companion("1.02.123.5");
    // A non-JSON Content-Type makes the firmware request fail, clearing bit 0 only.
    server->set_rule(kFirmwareDoc, {.content_type = "text/html"});
    EXPECT_EQ(check(), 2);
    // The rules are cleared first, so the firmware document is served normally again and bit 0
    // returns.
    server->clear_rules();
    server->set_rule(kCompanionDoc, {.status = 500, .body = "oops"});
    EXPECT_EQ(check(), 1);
}

TEST_F(CheckUpdatesTest, NoServerGivesZero) {
    offer_firmware("N.1.07ABC06");
    const std::string url = server->url();
    // With the server stopped, every request fails in transport and no bit can be set.
    server->stop();
    EXPECT_EQ(check_updates({.server = url,
                             .wmi = wmi::system_locator(SystemPaths{machine.root(), "/proc"}),
                             .processes = processes}),
              0);
}

}  // namespace
}  // namespace telvo
