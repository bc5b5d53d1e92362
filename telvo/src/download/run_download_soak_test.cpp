// Randomized faults against the downloader: whatever goes wrong, the final name holds either
// nothing or the right package, and once the server behaves the download finishes.
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <random>
#include <sstream>
#include <thread>

#include "telvo/src/download/run_download.h"
#include "telvo/src/download/sha256_hex.h"
#include "telvo/src/download/testing/recording_app.h"
#include "telvo/src/download/testing/small_disk.h"
#include "telvo/src/download/testing/temp_dir.h"
#include "tests/fixtures/may_skip.h"
#include "tests/fixtures/time_limits.h"
#include "tests/update_server/update_server.h"

namespace telvo {
namespace {

namespace fs = std::filesystem;
using testing::kHangLimit;
using testing::scaled;
using testing::ServerRule;
using testing::SmallDisk;
using testing::UpdateServer;

constexpr const char* kPath = "/soak/pkg.bin";
constexpr std::size_t kPackageSize = 192 * 1024;

std::string read_file(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

class DownloadSoak : public ::testing::Test {
  protected:
    void SetUp() override {
        std::mt19937_64 fill(7);
        package.resize(kPackageSize);
        for (char& c : package) c = static_cast<char>(fill());
        digest = sha256_hex(package);
        fs::create_directories(root.path() / "soak");
        std::ofstream(root.path() / "soak/pkg.bin", std::ios::binary) << package;
        auto started = UpdateServer::start({.root = root.path()});
        ASSERT_TRUE(started) << started.error().message;
        server = std::move(*started);
    }

    DownloadJob new_job() { return DownloadJob(server->url() + kPath, digest, EVENT_BH, app); }

    void expect_final_sound(const fs::path& folder) {
        const fs::path final_file = folder / "pkg.bin";
        if (fs::exists(final_file)) {
            EXPECT_EQ(sha256_hex(read_file(final_file)), digest);
        }
    }

    testing::TempDir root{"telvo-soak-server"};
    testing::TempDir tmp{"telvo-soak"};
    std::string package;
    std::string digest;
    std::shared_ptr<testing::RecordingApp> app = std::make_shared<testing::RecordingApp>();
    std::unique_ptr<UpdateServer> server;
};

TEST_F(DownloadSoak, RandomFaultsNeverLeaveAWrongPackage) {
    SmallDisk disk(tmp / "disk");
    const fs::path data = disk.mounted() ? tmp / "disk/data" : tmp / "data";
    const std::uint64_t seed = std::random_device{}();
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937_64 rng(seed);
    auto chance = [&](int percent) { return static_cast<int>(rng() % 100) < percent; };
    // Short, so that stalls and silent servers end their attempts soon; what an attempt under
    // faults achieves is not checked, only that the final name never holds a wrong package.
    const auto limit = scaled(std::chrono::milliseconds(200));
    const DownloadOptions options{data, limit, limit};
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(40);

    int finished = 0;
    for (int round = 0; round < 12 && std::chrono::steady_clock::now() < deadline; ++round) {
        DownloadJob job = new_job();  // a new run: fresh job, files from earlier rounds stay
        for (int i = 0; i < 8; ++i) {
            ServerRule rule{.chunk_bytes = 16 * 1024, .chunk_delay = std::chrono::milliseconds(1)};
            switch (rng() % 8) {
                case 0:
                    rule.drop_after = rng() % kPackageSize;
                    break;
                case 1:
                    rule.stall_body = true;
                    break;
                case 2:
                    rule.etag = "\"changed-" + std::to_string(rng() % 3) + "\"";
                    break;
                case 3:
                    rule.ignore_range = true;
                    break;
                case 4:
                    rule.body = package.substr(0, rng() % kPackageSize);
                    break;
                case 5:
                    rule.no_answer = true;
                    break;
                default:
                    break;
            }
            server->set_rule(kPath, rule);
            const bool fill_disk = disk.mounted() && chance(15);
            if (fill_disk) disk.fill(rng() % (kPackageSize / 2));
            auto [stop_tx, stop_rx] = make_channel<bool>();
            std::thread stopper;
            if (chance(25)) {
                const auto delay = std::chrono::milliseconds(rng() % 60);
                stopper = std::thread([tx = stop_tx, delay] {
                    std::this_thread::sleep_for(delay);
                    tx.send(true);
                });
            }
            (void)download_attempt(job, stop_rx, options);
            if (stopper.joinable()) stopper.join();
            if (fill_disk) disk.free();
            expect_final_sound(data);
            if (job.done) {
                EXPECT_EQ(read_file(data / "pkg.bin"), package);
                // Start over, so that the next attempts transfer again.
                fs::remove(data / "pkg.bin");
                job = new_job();
                ++finished;
            }
            if (::testing::Test::HasFailure()) return;
        }
    }

    RecordProperty("finished_under_faults", finished);

    // The server behaves again; a changed tag ends a run's attempts, so a new run may be needed.
    // Nothing stalls now: waits that no loaded machine outlasts keep its slow answers and reads
    // from counting as stalls.
    server->clear_rules();
    const DownloadOptions calm{data, kHangLimit, kHangLimit};
    bool done = false;
    for (int run = 0; run < 2 && !done; ++run) {
        DownloadJob job = new_job();
        for (int i = 0; i < 3 && !done; ++i) {
            (void)download_attempt(job, make_channel<bool>().second, calm);
            done = job.done;
        }
    }
    EXPECT_TRUE(done);
    EXPECT_EQ(read_file(data / "pkg.bin"), package);
    EXPECT_FALSE(fs::exists(data / "pkg.bin.unconfirmed"));
}

// The data folder on a disk of its own: a small one, unless a test mounts its own.
class DownloadOnSmallDisk : public DownloadSoak {
  protected:
    void SetUp() override {
        DownloadSoak::SetUp();
        expect_mounted(disk);
    }
    static void expect_mounted(const SmallDisk& mounted) {
        if (!mounted.mounted()) {
            ASSERT_TRUE(telvo::testing::tests_may_skip())
                << "cannot mount a tmpfs: " << mounted.error();
            GTEST_SKIP() << "cannot mount a tmpfs: " << mounted.error();
        }
    }

    SmallDisk disk{tmp / "disk"};
    const fs::path data = tmp / "disk/data";
    const DownloadOptions options{data, kHangLimit, kHangLimit};
};

// Bytes held count towards the package: what must fit is only the rest. Also when the answer
// goes back to byte 0 (a server that ignores the range): the cut to byte 0 frees as much as the
// answer then brings again.
TEST_F(DownloadOnSmallDisk, TheRestFitsBesideTheBytesHeld) {
    const std::string whole =
        "bytes 0-" + std::to_string(kPackageSize - 1) + "/" + std::to_string(kPackageSize);
    struct Case {
        const char* what;
        ServerRule rule;
    };
    const Case cases[] = {
        {"answered from the bytes held", {}},
        {"answered from byte 0",
         {.status = 206,
          .omit_headers = {"Content-Range"},
          .extra_headers = {{"Content-Range", whole}},
          .ignore_range = true}},
    };
    for (const Case& c : cases) {
        fs::remove_all(data);
        fs::create_directories(data);
        std::ofstream(data / "pkg.bin.unconfirmed", std::ios::binary)
            << package.substr(0, kPackageSize * 2 / 3);
        // Room for the rest (a third) and more, but not for the whole package again.
        disk.fill(kPackageSize / 2);
        ASSERT_LT(fs::space(data).available, kPackageSize) << c.what;
        server->set_rule(kPath, c.rule);

        DownloadJob job = new_job();
        EXPECT_TRUE(download_attempt(job, make_channel<bool>().second, options)) << c.what;
        EXPECT_EQ(sha256_hex(read_file(data / "pkg.bin")), digest) << c.what;
        disk.free();
    }
}

// A tmpfs without a size limit reports no size at all: its room is the memory available, which
// a small package fits in.
TEST_F(DownloadOnSmallDisk, ADiskThatReportsNoSizeTakesThePackage) {
    SmallDisk unsized(tmp / "unsized", "0");
    expect_mounted(unsized);
    if (HasFatalFailure() || IsSkipped()) return;
    ASSERT_EQ(fs::space(tmp / "unsized").capacity, 0u);

    const fs::path folder = tmp / "unsized/data";
    DownloadJob job = new_job();
    EXPECT_TRUE(
        download_attempt(job, make_channel<bool>().second, {folder, kHangLimit, kHangLimit}));
    EXPECT_EQ(read_file(folder / "pkg.bin"), package);
}

// A file system in memory that reports no size (ramfs, a tmpfs without a limit) takes bytes until
// the machine's memory runs out: its room is the memory available. A package announced larger
// than that writes nothing and pauses, with the bytes held kept.
TEST_F(DownloadOnSmallDisk, AnUnsizedDiskInMemoryHoldsNoMoreThanTheMemoryAvailable) {
    SmallDisk unsized(tmp / "unsized", "0");
    expect_mounted(unsized);
    if (HasFatalFailure() || IsSkipped()) return;
    const fs::path folder = tmp / "unsized/data";
    fs::create_directories(folder);
    const std::string held = package.substr(0, 40);
    std::ofstream(folder / "pkg.bin.unconfirmed", std::ios::binary) << held;
    constexpr std::uint64_t kHuge = 9'999'999'999'999;  // about 9 TB
    server->set_rule(
        kPath, {.status = 206,
                .omit_headers = {"Content-Length", "Content-Range"},
                .extra_headers = {{"Content-Range", "bytes 40-" + std::to_string(kHuge - 1) + "/" +
                                                        std::to_string(kHuge)}},
                .body = std::string(256 * 1024, '\0'),
                .ignore_range = true});

    DownloadJob job = new_job();
    const Status result =
        download_attempt(job, make_channel<bool>().second, {folder, kHangLimit, kHangLimit});
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error().message, "the package does not fit on the disk");
    const std::vector<DownloadProgress> paused{{kHuge, 40, DownloadState::Downloading},
                                               {kHuge, 40, DownloadState::Paused, false, true}};
    EXPECT_EQ(app->take(), paused);
    EXPECT_EQ(read_file(folder / "pkg.bin.unconfirmed"), held);
}

TEST_F(DownloadOnSmallDisk, APackageLargerThanTheFreeSpaceWaitsUntilSpaceIsFreed) {
    DownloadJob job = new_job();
    disk.fill(kPackageSize / 3);

    // Nothing is written: the row offers to go on, and nothing fills the disk meanwhile.
    EXPECT_FALSE(download_attempt(job, make_channel<bool>().second, options));
    const std::vector<DownloadProgress> paused{
        {kPackageSize, 0, DownloadState::Downloading},
        {kPackageSize, 0, DownloadState::Paused, false, true}};
    EXPECT_EQ(app->take(), paused);
    EXPECT_EQ(fs::file_size(data / "pkg.bin.unconfirmed"), 0u);

    disk.free();
    EXPECT_TRUE(download_attempt(job, make_channel<bool>().second, options));
    EXPECT_EQ(read_file(data / "pkg.bin"), package);
}

// Fills the disk the moment the first bytes of the package have been written, then lets the
// server send the rest.
class FillAfterFirstBytes : public testing::RecordingApp {
  public:
    FillAfterFirstBytes(SmallDisk& disk, UpdateServer& server) : disk_(disk), server_(server) {}
    bool emit_all(std::string_view event, std::string payload) override {
        const bool ok = RecordingApp::emit_all(event, std::move(payload));
        if (!filled_ && peek().back().ongoing > 0) {
            disk_.fill(0);
            filled_ = true;
            server_.release(kPath);
        }
        return ok;
    }

  private:
    SmallDisk& disk_;
    UpdateServer& server_;
    bool filled_ = false;
};

TEST_F(DownloadOnSmallDisk, ADiskThatFillsDuringTheTransferFailsTheAttemptAndAFreedOneFinishes) {
    auto filling = std::make_shared<FillAfterFirstBytes>(disk, *server);
    DownloadJob job(server->url() + kPath, digest, EVENT_BH, filling);
    // The first read takes the first piece alone: the rest waits until the disk is full.
    server->set_rule(kPath, {.chunk_bytes = 16 * 1024});
    server->gate_body(kPath);

    EXPECT_FALSE(download_attempt(job, make_channel<bool>().second, options));
    const auto events = filling->take();
    ASSERT_GE(events.size(), 3u);
    // The write failure is reported as resumable, then the check fails.
    EXPECT_EQ(events[events.size() - 3].background, DownloadState::Downloading);
    EXPECT_TRUE(events[events.size() - 3].resumable);
    EXPECT_EQ(events.back().background, DownloadState::Paused);
    EXPECT_TRUE(events.back().corrupted);
    EXPECT_FALSE(fs::exists(data / "pkg.bin"));
    EXPECT_FALSE(fs::exists(data / "pkg.bin.unconfirmed"));

    disk.free();
    EXPECT_TRUE(download_attempt(job, make_channel<bool>().second, options));
    EXPECT_EQ(read_file(data / "pkg.bin"), package);
}

}  // namespace
}  // namespace telvo
