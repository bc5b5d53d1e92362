/*
 * Runs each download case once per target through a value-parameterised fixture, serving the
 * package from the fixture's local update server and checking the saved job, the page events and
 * the server's request log. The cases cover a missing or unsafe record, a first full transfer,
 * stops before and during an attempt with resumption from the remembered tag, a done job called
 * again, the waiting of a fetch behind a running download, and both targets downloading at once
 * while scans still answer.
 */
#include "telvo/src/commands/download_commands.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "telvo/src/commands/srv_info_cache.h"
#include "telvo/src/commands/testing/command_fixture.h"
#include "telvo/src/download/download_job.h"
#include "telvo/src/download/sha256_hex.h"

namespace telvo {
namespace {

using testing::CommandFixture;

// Its sha256_hex is the checksum the cached records carry, so a complete transfer verifies.
constexpr std::string_view kPackage = "the package bytes, a few dozen of them";

struct TargetCase {
    std::string_view download, stop, key, event, path, file;
};
// One row per target: its download and stop commands, stop channel key, event name, served path
// and the file name it is saved under in the data folder.
const TargetCase kTargets[] = {
    {"bh_download", "bhu_stop", "bhu-sd", "download://BH", "/files/pkg.zip", "pkg.zip"},
    {"uefi_download", "uefi_stop", "uefi-sd", "download://UEFI", "/files/fw.bin", "fw.bin"},
};

// Lets gtest print a parameter by its download command name.
void PrintTo(const TargetCase& c, std::ostream* os) { *os << c.download; }

class DownloadCommands : public CommandFixture, public ::testing::WithParamInterface<TargetCase> {
  protected:
    void SetUp() override {
        CommandFixture::SetUp();
        // Every case serves the package at the target's path; only some cases also cache a record
        // pointing at it.
        serve(std::string(GetParam().path), kPackage);
    }
    void cache_record() {
        const std::string path(GetParam().path);
        if (GetParam().key == "bhu-sd") {
            cache_bhu("1.02.3.5", path, sha256_hex(kPackage));
        } else {
            cache_uefi("N.1.07ABC06", path, sha256_hex(kPackage));
        }
    }
    std::string download() { return call(std::string(GetParam().download)); }
    // Reads the jobs map without its lock; each use comes after the commands that write it have
    // answered.
    const DownloadJob* saved() const {
        const auto& jobs = state_->jobs->value;
        auto it = jobs.find(GetParam().key);
        return it == jobs.end() ? nullptr : &it->second;
    }
    std::size_t package_requests() const { return server_->requests_for(GetParam().path).size(); }
};

// Nothing cached and nothing saved: the command answers false with no request, no event and no
// saved job.
TEST_P(DownloadCommands, WithoutRecordOrJobNoAttemptIsMade) {
    EXPECT_EQ(download(), "false");
    EXPECT_TRUE(state_->jobs->value.empty());
    EXPECT_TRUE(app_->events().empty());
    EXPECT_EQ(package_requests(), 0u);
}

TEST_P(DownloadCommands, ARecordPathDecidesNoHost) {
    auto other = testing::UpdateServer::start({.root = www_});
    ASSERT_TRUE(other) << other.error().message;
    const std::string path(GetParam().path);
    const std::string borrowed_host = "@127.0.0.1:" + std::to_string((*other)->port()) + path;
    // Three paths that must be refused before any request: one naming the second server as host
    // after an @, the path without its leading slash, and an empty path.
    for (const std::string& record_path : {borrowed_host, path.substr(1), std::string()}) {
        if (GetParam().key == "bhu-sd") {
            cache_bhu("1.02.3.5", record_path, sha256_hex(kPackage));
        } else {
            cache_uefi("N.1.07ABC06", record_path, sha256_hex(kPackage));
        }
        EXPECT_EQ(download(), "false") << record_path;
        EXPECT_TRUE(state_->jobs->value.empty()) << record_path;
    }
    EXPECT_TRUE(app_->events().empty());
    // Neither server saw a request, so each refusal came before a URL was used.
    EXPECT_TRUE((*other)->requests().empty());
    EXPECT_TRUE(server_->requests().empty());
}

TEST_P(DownloadCommands, TheFirstCallBuildsTheJobFromTheRecordAndSavesIt) {
    cache_record();
    EXPECT_EQ(download(), "true");
    const DownloadJob* job = saved();
    ASSERT_NE(job, nullptr);
    // The URL is the server address followed directly by the record's path.
    EXPECT_EQ(job->url, server_->url() + std::string(GetParam().path));
    EXPECT_EQ(job->checksum, sha256_hex(kPackage));
    EXPECT_EQ(job->event, GetParam().event);
    EXPECT_TRUE(job->done);
    EXPECT_TRUE(std::filesystem::is_regular_file(data_ / GetParam().file));
    const auto states = app_->states();
    // At least one state before the final Done.
    ASSERT_GE(states.size(), 2u);
    EXPECT_EQ(states.back(), "Done");
    // Every event uses the target's own event name.
    for (const auto& [event, payload] : app_->events()) {
        EXPECT_EQ(event, GetParam().event);
    }
}

TEST_P(DownloadCommands, AStopSentBeforehandPausesTheAttemptAfterItsStartEvent) {
    cache_record();
    // The stop is queued before the attempt starts, which then pauses after its Downloading event.
    EXPECT_EQ(call(std::string(GetParam().stop)), "true");
    EXPECT_EQ(download(), "true");
    EXPECT_EQ(app_->states(), (std::vector<std::string>{"Downloading", "Paused"}));
    EXPECT_TRUE(nlohmann::json::parse(app_->events().back().second).at("resumable").get<bool>());
    ASSERT_NE(saved(), nullptr);
    EXPECT_FALSE(saved()->done);
    // The paused job remembered the server's tag, which the resume needs.
    const std::string etag = saved()->etag;
    EXPECT_FALSE(etag.empty());

    // The next call resumes the saved job, with the tag the first attempt remembered.
    EXPECT_EQ(download(), "true");
    const auto requests = server_->requests_for(GetParam().path);
    ASSERT_EQ(requests.size(), 2u);
    // The resume sends the saved tag in If-Range and starts its range at the saved byte count,
    // here 0.
    EXPECT_EQ(requests[1].header("If-Range"), etag);
    EXPECT_EQ(requests[1].header("Range"), "bytes=0-");
    EXPECT_EQ(app_->states().back(), "Done");
    EXPECT_TRUE(saved()->done);
    EXPECT_EQ(package_requests(), 2u);
}

TEST_P(DownloadCommands, AStopDuringTheTransferPausesIt) {
    // 256 KiB served in 1 KiB chunks, so the transfer is still running when the stop arrives.
    const std::string big(256 * 1024, 'p');
    serve(std::string(GetParam().path), big);
    if (GetParam().key == "bhu-sd") {
        cache_bhu("1.02.3.5", std::string(GetParam().path), sha256_hex(big));
    } else {
        cache_uefi("N.1.07ABC06", std::string(GetParam().path), sha256_hex(big));
    }
    server_->set_rule(std::string(GetParam().path), {.chunk_bytes = 1024});
    // The attempt stands still at its first chunk event until the stop has been sent, however
    // slowly a loaded machine runs either thread.
    app_->hold_at(2);
    // The download runs in its task while the test waits for its second event and sends the stop.
    auto answer = invoke(std::string(GetParam().download));
    app_->wait_for_events(2);
    EXPECT_EQ(call(std::string(GetParam().stop)), "true");
    app_->release();
    EXPECT_EQ(answer.json(), "true");
    EXPECT_EQ(app_->states().back(), "Paused");
    EXPECT_FALSE(saved()->done);
}

// A second call after a finished first one makes no new package request.
TEST_P(DownloadCommands, ADoneJobIsNotTransferredAgain) {
    cache_record();
    ASSERT_EQ(download(), "true");
    const auto events_before = app_->events().size();
    EXPECT_EQ(download(), "true");
    const auto events = app_->events();
    // The companion worker hands a done job back without events; the firmware worker emits one
    // Done event with zero counts.
    if (GetParam().key == "bhu-sd") {
        EXPECT_EQ(events.size(), events_before);
    } else {
        ASSERT_EQ(events.size(), events_before + 1);
        EXPECT_EQ(events.back().second,
                  R"({"total":0,"ongoing":0,"background":"Done","corrupted":false,)"
                  R"("resumable":false})");
    }
    EXPECT_EQ(package_requests(), 1u);
    EXPECT_TRUE(saved()->done);
}

TEST_P(DownloadCommands, AFetchWaitsForARunningDownload) {
    cache_record();
    ASSERT_TRUE(state_->local.firmware_id.set("1A2B3C4D"));
    ASSERT_TRUE(state_->local.installed_bios.set("N.1.07ABC05"));
    const std::string document = "/biosUp/ABC/1a2b3c4d/ABC1a2b3c4d.json";
    serve(document, R"({"bios_version":"N.1.07ABC06","bios_path":"/f.bin","bios_checksum":"0"})");
    const std::string package(GetParam().path);
    // Gating the package keeps the download inside its attempt, holding srv_info for reading,
    // while the fetch is invoked.
    server_->gate(package);
    auto download_answer = invoke(std::string(GetParam().download));
    ASSERT_TRUE(server_->wait_for_requests(package, 1));
    // The download holds srv_info for reading until its attempt ends; the fetch needs it for
    // writing, so its request cannot go out while the package request is held.
    auto fetch = invoke("uefi_fetch_then_parse_bck");
    EXPECT_TRUE(server_->requests_for(document).empty());
    EXPECT_FALSE(fetch.answered());
    server_->release(package);
    EXPECT_EQ(download_answer.json(), "true");
    EXPECT_EQ(fetch.json(), "\"N.1.07ABC06\"");
    const auto log = server_->requests();
    ASSERT_FALSE(log.empty());
    // The package request is first in the log, so the fetch's request went out only after it.
    EXPECT_EQ(log.front().target, package);
}

class BothDownloads : public CommandFixture {};

// Both targets download at once, each attempt gated at the server.
TEST_F(BothDownloads, RunTogetherWithoutHoldingUpScans) {
    serve("/files/pkg.zip", kPackage);
    serve("/files/fw.bin", kPackage);
    cache_bhu("1.02.3.5", "/files/pkg.zip", sha256_hex(kPackage));
    cache_uefi("N.1.07ABC06", "/files/fw.bin", sha256_hex(kPackage));
    write_file(sys_ / "class/dmi/id/bios_version", "N.1.07ABC05\n");
    processes_->set_powershell_output("1.02.3.4\r\n");
    server_->gate("/files/pkg.zip");
    server_->gate("/files/fw.bin");
    auto bhu = invoke("bh_download");
    auto uefi = invoke("uefi_download");
    // Both attempts are in flight at once, each blocking a thread of its own...
    ASSERT_TRUE(server_->wait_for_requests("/files/pkg.zip", 1));
    ASSERT_TRUE(server_->wait_for_requests("/files/fw.bin", 1));
    // ...while scans and the version checks still answer.
    EXPECT_EQ(call("scan_uefi"), "\"N.1.07ABC05\"");
    EXPECT_EQ(call("scan_bhu"), "\"1.02.3.4\"");
    EXPECT_EQ(call("bhu_version_a_jour"), "true");
    EXPECT_FALSE(bhu.answered());
    EXPECT_FALSE(uefi.answered());
    server_->release("/files/pkg.zip");
    server_->release("/files/fw.bin");
    EXPECT_EQ(bhu.json(), "true");
    EXPECT_EQ(uefi.json(), "true");
    // Each target stored its own job under its own key.
    EXPECT_EQ(state_->jobs->value.size(), 2u);
}

// Names each instance after its download command, as in
// Twins/DownloadCommands.ARecordPathDecidesNoHost/bh_download.
INSTANTIATE_TEST_SUITE_P(Twins, DownloadCommands, ::testing::ValuesIn(kTargets),
                         [](const auto& info) { return std::string(info.param.download); });

}  // namespace
}  // namespace telvo
