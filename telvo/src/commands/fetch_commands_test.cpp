/*
 * Exercises the four fetch commands against a local test server. The tests cover the paths and
 * bodies each request form uses, that the first successful record of a target is cached and
 * answers every later call, and that failures leave the slot empty. They also check that a
 * concurrent fetch and a version check wait on the srv_info lock. Every test starts with the
 * firmware identity set to 1A2B3C4D.
 */
#include "telvo/src/commands/fetch_commands.h"

#include <gtest/gtest.h>

#include <thread>

#include "telvo/src/commands/srv_info_cache.h"
#include "telvo/src/commands/testing/command_fixture.h"
#include "telvo/src/commands/version_checks.h"

namespace telvo {
namespace {

using testing::CommandFixture;

// A minimal companion record. The tests compare only ap_version, plus ap_path once to show that
// the whole record is stored.
std::string bhu_doc(std::string_view version) {
    return R"({"ap_version":")" + std::string(version) +
           R"(","ap_path":"/files/pkg.zip","ap_checksum":"00"})";
}
// The firmware counterpart of bhu_doc, with the fields the firmware record carries.
std::string uefi_doc(std::string_view version) {
    return R"({"bios_version":")" + std::string(version) +
           R"(","bios_path":"/files/fw.bin","bios_checksum":"00"})";
}

class FetchCommands : public CommandFixture {
  protected:
    void SetUp() override {
        CommandFixture::SetUp();
        // A fixed identity makes the posted bodies and the lower-cased /biosUp segment
        // predictable.
        ASSERT_TRUE(state_->local.firmware_id.set("1A2B3C4D"));
    }
    // Method and target of each request in arrival order, so whole request sequences can be
    // compared.
    std::vector<std::string> paths() const {
        std::vector<std::string> out;
        for (const auto& r : server_->requests()) out.push_back(r.method + " " + r.target);
        return out;
    }
};

TEST_F(FetchCommands, DocumentRequestsAreKeyedByTheInstalledVersion) {
    ASSERT_TRUE(state_->local.installed_bhu.set("1.02.3.4"));
    ASSERT_TRUE(state_->local.installed_bios.set("N.1.07ABC05"));
    serve("/APup/02/APUpdate.json", bhu_doc("1.02.3.5"));
    serve("/biosUp/ABC/1a2b3c4d/ABC1a2b3c4d.json", uefi_doc("N.1.07ABC06"));

    EXPECT_EQ(call("bh_fetch_then_parse_bck"), "\"1.02.3.5\"");
    EXPECT_EQ(call("uefi_fetch_then_parse_bck"), "\"N.1.07ABC06\"");
    EXPECT_EQ(paths(), (std::vector<std::string>{"GET /APup/02/APUpdate.json",
                                                 "GET /biosUp/ABC/1a2b3c4d/ABC1a2b3c4d.json"}));
    // The cache keeps the whole record, not only the version that was answered.
    ASSERT_TRUE(state_->srv_info->value.bhu_info);
    EXPECT_EQ(state_->srv_info->value.bhu_info->ap_path, "/files/pkg.zip");
    ASSERT_TRUE(state_->srv_info->value.uefi_info);
}

TEST_F(FetchCommands, QueryRequestsPostTheIdentityUnchanged) {
    serve("/bhu.json", bhu_doc("1.02.3.5"));
    serve("/uefi.json", uefi_doc("N.1.07ABC06"));
    server_->answer_post("/BHU", "bhu.json");
    server_->answer_post("/UEFI", "uefi.json");

    EXPECT_EQ(call("bh_fetch_then_parse"), "\"1.02.3.5\"");
    EXPECT_EQ(call("uefi_fetch_then_parse"), "\"N.1.07ABC06\"");
    const auto bhu = server_->requests_for("/BHU");
    const auto uefi = server_->requests_for("/UEFI");
    ASSERT_EQ(bhu.size(), 1u);
    ASSERT_EQ(uefi.size(), 1u);
    // The identity is posted exactly as set, not lower-cased as in the /biosUp path.
    EXPECT_EQ(bhu[0].body, "1A2B3C4D");
    EXPECT_EQ(uefi[0].body, "1A2B3C4D");
}

TEST_F(FetchCommands, TheFirstSuccessOfATargetAnswersEveryLaterCall) {
    ASSERT_TRUE(state_->local.installed_bhu.set("1.02.3.4"));
    serve("/bhu.json", bhu_doc("1.02.3.5"));
    server_->answer_post("/BHU", "bhu.json");
    EXPECT_EQ(call("bh_fetch_then_parse"), "\"1.02.3.5\"");
    // The server now offers a newer version under both paths, yet the cached record answers both
    // request forms and no second request is made.
    serve("/APup/02/APUpdate.json", bhu_doc("1.02.3.9"));
    serve("/bhu.json", bhu_doc("1.02.3.9"));
    EXPECT_EQ(call("bh_fetch_then_parse_bck"), "\"1.02.3.5\"");
    EXPECT_EQ(call("bh_fetch_then_parse"), "\"1.02.3.5\"");
    EXPECT_EQ(server_->requests().size(), 1u);
}

TEST_F(FetchCommands, NothingIsRequestedWhileTheInstalledVersionIsUnknown) {
    // No installed version is set, so neither document form sends a request.
    EXPECT_EQ(call("bh_fetch_then_parse_bck"), "null");
    EXPECT_EQ(call("uefi_fetch_then_parse_bck"), "null");
    EXPECT_TRUE(server_->requests().empty());
    // A record placed directly in the cache answers even without an installed version, because the
    // cache is checked first.
    cache_bhu("1.02.3.7", "/p.zip", "00");
    EXPECT_EQ(call("bh_fetch_then_parse_bck"), "\"1.02.3.7\"");
}

TEST_F(FetchCommands, AnUnmatchedInstalledVersionAsksWithAnEmptySegment) {
    // Neither installed text parses to a cm, so the requests go out with an empty segment, find
    // nothing and answer null.
    ASSERT_TRUE(state_->local.installed_bhu.set("unknown"));
    ASSERT_TRUE(state_->local.installed_bios.set(""));
    EXPECT_EQ(call("bh_fetch_then_parse_bck"), "null");
    EXPECT_EQ(call("uefi_fetch_then_parse_bck"), "null");
    EXPECT_EQ(paths(), (std::vector<std::string>{"GET /APup//APUpdate.json",
                                                 "GET /biosUp//1a2b3c4d/1a2b3c4d.json"}));
}

TEST_F(FetchCommands, AFailedFetchLeavesTheSlotEmptyForTheNextCall) {
    ASSERT_TRUE(state_->local.installed_bhu.set("1.02.3.4"));
    serve("/APup/02/APUpdate.json", bhu_doc("1.02.3.5"));
    // Changing only the content type of the response makes the fetch fail, and nothing is stored.
    server_->set_rule("/APup/02/APUpdate.json",
                      {.content_type = "application/json; charset=utf-8"});
    EXPECT_EQ(call("bh_fetch_then_parse_bck"), "null");
    EXPECT_FALSE(state_->srv_info->value.bhu_info);
    server_->clear_rules();
    // Once the rule is cleared the same call succeeds, which shows that the failure was not
    // cached.
    EXPECT_EQ(call("bh_fetch_then_parse_bck"), "\"1.02.3.5\"");
}

TEST_F(FetchCommands, AnUnreachableServerAnswersNull) {
    ASSERT_TRUE(state_->local.installed_bhu.set("1.02.3.4"));
    // With the server stopped, both request forms fail and neither stores a record.
    server_->stop();
    EXPECT_EQ(call("bh_fetch_then_parse_bck"), "null");
    EXPECT_EQ(call("bh_fetch_then_parse"), "null");
    EXPECT_FALSE(state_->srv_info->value.bhu_info);
}

TEST_F(FetchCommands, TwoFetchesOfOneTargetMakeOneRequest) {
    ASSERT_TRUE(state_->local.installed_bhu.set("1.02.3.4"));
    serve("/APup/02/APUpdate.json", bhu_doc("1.02.3.5"));
    // The gate holds back the response, so the first fetch keeps the lock while the second call is
    // started.
    server_->gate("/APup/02/APUpdate.json");
    auto first = invoke("bh_fetch_then_parse_bck");
    ASSERT_TRUE(server_->wait_for_requests("/APup/02/APUpdate.json", 1));
    // This call blocks on the lock; once the first fetch stores its record, it answers from the
    // cache, so the server sees only one request.
    auto second = invoke("bh_fetch_then_parse_bck");
    server_->release("/APup/02/APUpdate.json");
    EXPECT_EQ(first.json(), "\"1.02.3.5\"");
    EXPECT_EQ(second.json(), "\"1.02.3.5\"");
    EXPECT_EQ(server_->requests().size(), 1u);
}

TEST_F(FetchCommands, AVersionCheckWaitsForARunningFetchAndSeesItsRecord) {
    ASSERT_TRUE(state_->local.installed_bhu.set("1.02.3.4"));
    serve("/APup/02/APUpdate.json", bhu_doc("1.02.3.5"));
    server_->gate("/APup/02/APUpdate.json");
    auto fetch = invoke("bh_fetch_then_parse_bck");
    // The fetch now holds srv_info for writing until the server answers.
    ASSERT_TRUE(server_->wait_for_requests("/APup/02/APUpdate.json", 1));
    // The check runs on the calling thread as on the window's thread; it cannot answer before
    // the fetch has stored its record and released the lock.
    std::string check;
    // check is written on this thread and read only after the join below.
    std::thread window([&] { check = call("bhu_version_a_jour"); });
    server_->release("/APup/02/APUpdate.json");
    window.join();
    EXPECT_EQ(check, "true");
    EXPECT_EQ(fetch.json(), "\"1.02.3.5\"");
}

}  // namespace
}  // namespace telvo
