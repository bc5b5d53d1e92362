/*
 * Exercises download_attempt against a local UpdateServer that serves a 100-byte package, checking
 * four things: the progress events an app receives, the files left in the data folder, the
 * requests the server saw, and the job's fields after each attempt. The RunDownload fixture writes
 * the package, starts the server, builds jobs bound to a RecordingApp and runs attempts with waits
 * no loaded machine outlasts. Tests reshape the server's answers with set_rule, gate, release and
 * clear_rules, and often run a second attempt on the same job to show which byte it resumes from.
 * Event lists are compared after collapse_chunks, since the split of a body over reads varies.
 * Stops arrive through a bool channel, and two app subclasses send them from inside emit_all to
 * time them against the body.
 */
#include "telvo/src/download/run_download.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <cstring>
#include <fstream>
#include <functional>
#include <sstream>

#include "common/unique_fd.h"
#include "telvo/src/download/download_progress.h"
#include "telvo/src/download/sha256_hex.h"
#include "telvo/src/download/testing/recording_app.h"
#include "telvo/src/download/testing/temp_dir.h"
#include "tests/fixtures/time_limits.h"
#include "tests/update_server/update_server.h"

namespace telvo {

// Readable payloads in failure messages.
void PrintTo(const DownloadProgress& p, std::ostream* os) { *os << p.to_json(); }

namespace {

namespace fs = std::filesystem;
using testing::kHangLimit;
using testing::scaled;
using testing::ServerRule;
using testing::UpdateServer;
using enum DownloadState;

// The package's path on the server; SetUp writes it as root/pkg/p.zip, and an attempt saves it in
// the data folder as p.zip.
constexpr const char* kPath = "/pkg/p.zip";

// Arguments follow the event's order: total, bytes held (ongoing), state, then the corrupted and
// resumable flags. Both flags default to false, so a plain chunk report reads ev(100, n,
// Downloading).
DownloadProgress ev(std::uint64_t total, std::uint64_t ongoing, DownloadState state,
                    bool corrupted = false, bool resumable = false) {
    return {total, ongoing, state, corrupted, resumable};
}

// Each event is put on its own indented line as JSON, so that a failed size or index assertion can
// show the whole list.
std::string describe(const std::vector<DownloadProgress>& events) {
    std::string text;
    for (const auto& e : events) text += "\n  " + e.to_json();
    return text;
}

// Only a Downloading event with neither flag set counts as a chunk report. The Paused and
// Validating events that carry resumable are therefore never merged away.
bool is_chunk(const DownloadProgress& e) {
    return e.background == Downloading && !e.corrupted && !e.resumable;
}

// Network reads split a body unpredictably: keeps the first event of the attempt and, of each
// run of chunk events, the last. Checks on the way that chunk counts only grow.
std::vector<DownloadProgress> collapse_chunks(const std::vector<DownloadProgress>& events) {
    std::vector<DownloadProgress> kept;
    for (std::size_t i = 0; i < events.size(); ++i) {
        // At the last index this is false, so the last event is always kept, whatever it is.
        const bool next_is_chunk = i + 1 < events.size() && is_chunk(events[i + 1]);
        // Index 0 is kept even when it is a chunk, because it carries the byte the attempt started
        // from. For example, Downloading 0, 30, 60, 100, then Validating: 30 and 60 are dropped
        // because a chunk follows each, while 100 is kept because Validating follows it, which
        // leaves 0, 100, Validating.
        if (i > 0 && is_chunk(events[i]) && next_is_chunk) {
            // This is a non-fatal check, so a count that stays the same or falls marks the test
            // failed while the collapsed list is still returned for the comparisons that follow.
            EXPECT_LT(events[i].ongoing, events[i + 1].ongoing);
            continue;
        }
        kept.push_back(events[i]);
    }
    return kept;
}

std::string read_file(const fs::path& path) {
    // The file is read in binary mode so that bytes come back exactly as written, with no newline
    // translation.
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

void write_file(const fs::path& path, std::string_view text) {
    // The stream is a temporary, so it is flushed and closed at the end of this statement. The
    // file is complete on disk before the caller's next line runs.
    std::ofstream(path, std::ios::binary) << text;
}

// `body` in the chunked transfer coding, in pieces of 64 KiB.
std::string chunked(std::string_view body) {
    // The size line is the piece length in hex. A 100-byte body becomes "64\r\n", the 100 bytes,
    // "\r\n", and then the closing "0\r\n\r\n". The 256 KiB floods below become four pieces, each
    // headed "10000". An empty body gives the closing chunk alone.
    constexpr std::size_t kPiece = 64 * 1024;
    std::string coded;
    for (std::size_t at = 0; at < body.size(); at += kPiece) {
        const std::string_view piece = body.substr(at, kPiece);
        std::ostringstream size;
        size << std::hex << piece.size();
        coded += size.str() + "\r\n" + std::string(piece) + "\r\n";
    }
    return coded + "0\r\n\r\n";
}

// Each test gets a fresh server, served root and data folder. Fields are initialised in
// declaration order, so tmp exists before data and the file names are derived from it.
class RunDownload : public ::testing::Test {
  protected:
    void SetUp() override {
        // The body is 100 bytes of "ABC…Z" repeated. Every expected total of 100 in the events
        // below comes from this length.
        for (int i = 0; i < 100; ++i) body.push_back(static_cast<char>('A' + i % 26));
        fs::create_directories(root.path() / "pkg");
        write_file(root.path() / "pkg/p.zip", body);
        // An ASSERT in SetUp ends the test before its body runs, so no test ever starts without a
        // server.
        auto started = UpdateServer::start({.root = root.path()});
        ASSERT_TRUE(started) << started.error().message;
        server = std::move(*started);
    }

    // A job carries the package's URL, the SHA-256 hex expected of the body, the EVENT_BH event
    // kind and the shared recording app. Tests then change its checksum, etag, total or done field
    // to set up a case.
    DownloadJob job(const std::string& path = kPath) {
        return DownloadJob(server->url() + path, sha256_hex(body), EVENT_BH, app);
    }
    // Waits that no loaded machine outlasts: only a test about a time limit sets a short one.
    DownloadOptions options() const { return {data, kHangLimit, kHangLimit}; }
    // The receiver comes from a channel whose sender nobody keeps to send on, so an attempt made
    // this way is never stopped.
    Status attempt(DownloadJob& j) { return attempt(j, options()); }
    Status attempt(DownloadJob& j, const DownloadOptions& o) {
        return download_attempt(j, make_channel<bool>().second, o);
    }
    // This takes what the app has recorded since the last take, so each call or row sees only the
    // events of the attempts made since.
    std::vector<DownloadProgress> events() { return collapse_chunks(app->take()); }
    // The placeholders stand in for a missing request or header, so a failed comparison states
    // which of the two was absent.
    std::string last_range() {
        const auto requests = server->requests_for(kPath);
        if (requests.empty()) return "(no request)";
        return requests.back().header("Range").value_or("(none)");
    }

    // This folder holds the served files. It is kept apart from tmp, so the server's copy is never
    // the file an attempt writes.
    testing::TempDir root{"telvo-server"};
    testing::TempDir tmp;
    // The data folder is not created here. Some tests show that an attempt creates it only once it
    // has something to write.
    fs::path data = tmp / "data";
    fs::path final_file = data / "p.zip";
    // Bytes land at this name until the digest matches, and are then renamed to final_file.
    fs::path partial_file = data / "p.zip.unconfirmed";
    std::string body;
    // The job and the test share the same recorder, so the test can read every event the attempt
    // emits.
    std::shared_ptr<testing::RecordingApp> app = std::make_shared<testing::RecordingApp>();
    // Held by pointer so that a test can destroy the server and start it again on the same port.
    std::unique_ptr<UpdateServer> server;
};

TEST_F(RunDownload, Fresh206DownloadsChecksAndRenames) {
    DownloadJob j = job();
    // Nothing is held, so the request asks bytes=0- and the server answers 206 with all 100 bytes.
    EXPECT_TRUE(attempt(j));
    const auto expected = std::vector{ev(100, 0, Downloading), ev(100, 100, Downloading),
                                      ev(100, 100, Validating), ev(100, 100, Done)};
    EXPECT_EQ(events(), expected);
    // No names are recorded for this EVENT_BH job, while the EVENT_UEFI job in the next test
    // records one.
    EXPECT_EQ(app->names(), std::vector<std::string>{});
    EXPECT_EQ(read_file(final_file), body);
    EXPECT_FALSE(fs::exists(partial_file));
    EXPECT_TRUE(j.done);
    EXPECT_EQ(j.total, 100u);
    EXPECT_EQ(j.progress->get(), 100u);
    // The entity tag is taken from the answer's head and kept on the job for If-Range on a later
    // attempt.
    EXPECT_FALSE(j.etag.empty());

    // This is the first and only request. Its headers are checked in the order sent, leaving out
    // Host.
    const auto request = server->requests_for(kPath).at(0);
    std::vector<std::string> names;
    for (const auto& [name, value] : request.headers) {
        if (name != "Host") names.push_back(name);
    }
    EXPECT_EQ(names, (std::vector<std::string>{"User-Agent", "Range", "Accept"}));
    EXPECT_EQ(request.header("User-Agent"), "telvo/quarterly");
    EXPECT_EQ(request.header("Range"), "bytes=0-");
    EXPECT_EQ(request.header("Accept"), "*/*");
}

TEST_F(RunDownload, EventsGoUnderTheJobsEventName) {
    DownloadJob j(server->url() + kPath, sha256_hex(body), EVENT_UEFI, app);
    // A done job emits only Done and sends nothing, which is enough to see the name its event goes
    // under.
    j.done = true;
    EXPECT_TRUE(attempt(j));
    EXPECT_EQ(app->names(), std::vector<std::string>{"download://UEFI"});
}

TEST_F(RunDownload, Fresh200WithContentLength) {
    // With ignore_range the server answers 200 with the whole body. The events match the 206 case,
    // because both start from byte 0.
    server->set_rule(kPath, {.ignore_range = true});
    DownloadJob j = job();
    EXPECT_TRUE(attempt(j));
    EXPECT_EQ(events(), (std::vector{ev(100, 0, Downloading), ev(100, 100, Downloading),
                                     ev(100, 100, Validating), ev(100, 100, Done)}));
    EXPECT_EQ(read_file(final_file), body);
}

TEST_F(RunDownload, AnEmptyPackageDownloads) {
    write_file(root.path() / "pkg/empty.zip", "");
    DownloadJob j(server->url() + "/pkg/empty.zip", sha256_hex(""), EVENT_BH, app);
    EXPECT_TRUE(attempt(j));
    // A zero-length body yields no chunk event: the attempt goes from the first event straight to
    // Validating and Done.
    EXPECT_EQ(events(), (std::vector{ev(0, 0, Downloading), ev(0, 0, Validating), ev(0, 0, Done)}));
    EXPECT_TRUE(fs::is_regular_file(data / "empty.zip"));
    EXPECT_TRUE(j.done);
}

TEST_F(RunDownload, ResumesFromAPartialFile) {
    // The last row is answered with the one-byte range "bytes 99-99/100".
    for (const std::uint64_t held : {40, 99}) {
        // Each row starts from an empty data folder, so only the planted partial file is held.
        fs::remove_all(data);
        fs::create_directories(data);
        write_file(partial_file, body.substr(0, held));
        DownloadJob j = job();
        EXPECT_TRUE(attempt(j)) << held;
        // The Range request starts at the count of bytes held. The first event reports that count,
        // and the single collapsed chunk reaches 100.
        EXPECT_EQ(last_range(), "bytes=" + std::to_string(held) + "-");
        EXPECT_EQ(events(), (std::vector{ev(100, held, Downloading), ev(100, 100, Downloading),
                                         ev(100, 100, Validating), ev(100, 100, Done)}))
            << held;
        EXPECT_EQ(read_file(final_file), body) << held;
    }
}

// A server that ignores Range answers a resume with the whole package: it replaces the bytes
// held, here wrong ones, so that the attempt finishes.
TEST_F(RunDownload, AServerIgnoringRangeSendsThePackageFromItsFirstByte) {
    // In one row the 40 wrong bytes are held at the partial name, in the other at the final name
    // as a finished package too short. Both ask from byte 40.
    for (const fs::path& held_in : {partial_file, final_file}) {
        fs::remove_all(data);
        fs::create_directories(data);
        write_file(held_in, std::string(40, 'x'));
        server->set_rule(kPath, {.ignore_range = true});
        DownloadJob j = job();
        EXPECT_TRUE(attempt(j)) << held_in;
        EXPECT_EQ(last_range(), "bytes=40-") << held_in;
        // The first event shows 0, not 40: the 200 answer restarts the count, and its body
        // overwrites the wrong bytes.
        EXPECT_EQ(events(), (std::vector{ev(100, 0, Downloading), ev(100, 100, Downloading),
                                         ev(100, 100, Validating), ev(100, 100, Done)}))
            << held_in;
        EXPECT_EQ(read_file(final_file), body) << held_in;
        EXPECT_FALSE(fs::exists(partial_file)) << held_in;
    }
}

TEST_F(RunDownload, ABodyEndingShortFailsTheCheck) {
    // The server sends only 60 bytes while still announcing a size of 100.
    server->set_rule(kPath, {.body = body.substr(0, 60)});
    DownloadJob j = job();
    EXPECT_FALSE(attempt(j));
    // After the short body the attempt pauses resumable and then validates. The failed digest ends
    // it with a corrupted pause at 0 and deletes the partial file, so the retry asks from byte 0.
    EXPECT_EQ(events(),
              (std::vector{ev(100, 0, Downloading), ev(100, 60, Downloading),
                           ev(100, 60, Paused, false, true), ev(100, 60, Validating, false, true),
                           ev(100, 0, Paused, true, true)}));
    EXPECT_FALSE(fs::exists(partial_file));
    server->clear_rules();
    EXPECT_TRUE(attempt(j));
    EXPECT_EQ(last_range(), "bytes=0-");
}

TEST_F(RunDownload, NothingIsWrittenPastTheTotal) {
    // Far past any size: a body the server ends only by closing, or an endless one.
    const std::string flood(256 * 1024, 'x');
    const std::string flood_chunked = chunked(flood);
    struct Case {
        const char* what;
        std::size_t held;  // bytes of the package in the partial file before the attempt
        ServerRule rule;
        // These are the expected events after collapse_chunks. Every row ends with a corrupted
        // pause at 0 once the check fails.
        std::vector<DownloadProgress> events;
    };
    // Row by row: 4 MiB after a Content-Range of size 100 stops at 100; 150 bytes held against a
    // total of 100 reads nothing. In the three rows with no usable size (total 0), the count stays
    // at the 40 bytes held, so no byte of the flood is added.
    const Case cases[] = {
        {"a body longer than its size",
         0,
         {.omit_headers = {"Content-Length"},
          .extra_headers = {{"Content-Range", "bytes 0-99/100"}},
          .body = std::string(4 * 1024 * 1024, 'x'),
          .ignore_range = true},
         {ev(100, 0, Downloading), ev(100, 100, Downloading), ev(100, 100, Paused, false, true),
          ev(100, 100, Validating, false, true), ev(100, 0, Paused, true, true)}},
        {"a partial file already longer than the size",
         150,
         {.ignore_range = true},
         {ev(100, 150, Downloading), ev(100, 150, Paused, false, true),
          ev(100, 150, Validating, false, true), ev(100, 0, Paused, true, true)}},
        {"no size, the body ends when the server closes",
         40,
         {.omit_headers = {"Content-Length"}, .body = flood, .ignore_range = true},
         {ev(0, 40, Downloading), ev(0, 40, Paused, false, true),
          ev(0, 40, Validating, false, true), ev(0, 0, Paused, true, true)}},
        {"no size, a chunked body",
         40,
         {.omit_headers = {"Content-Length"},
          .extra_headers = {{"Transfer-Encoding", "chunked"}},
          .body = flood_chunked,
          .ignore_range = true},
         {ev(0, 40, Downloading), ev(0, 40, Paused, false, true),
          ev(0, 40, Validating, false, true), ev(0, 0, Paused, true, true)}},
        {"Content-Length 0 and a chunked body",
         40,
         {.omit_headers = {"Content-Length"},
          .extra_headers = {{"Content-Length", "0"}, {"Transfer-Encoding", "chunked"}},
          .body = flood_chunked,
          .ignore_range = true},
         {ev(0, 40, Downloading), ev(0, 40, Paused, false, true),
          ev(0, 40, Validating, false, true), ev(0, 0, Paused, true, true)}},
    };
    for (const auto& c : cases) {
        fs::remove_all(data);
        // Rows with nothing held leave no data folder at all before the attempt.
        if (c.held > 0) {
            fs::create_directories(data);
            write_file(partial_file, std::string(c.held, 'A'));
        }
        server->set_rule(kPath, c.rule);
        DownloadJob j = job();
        EXPECT_FALSE(attempt(j)) << c.what;
        EXPECT_EQ(events(), c.events) << c.what;
        // Whatever was held or received, a failed check leaves the package under neither name.
        EXPECT_FALSE(fs::exists(partial_file)) << c.what;
        EXPECT_FALSE(fs::exists(final_file)) << c.what;
    }
}

// An answer whose bytes cannot land where they belong: a size no disk holds, or a range from a
// later byte than the one asked for. Nothing is written, the bytes held stay, and the row offers
// to go on; the next attempt asks from the same byte. A stop clicked while the answer's head
// arrived is answered by that pause: the resume that follows is not paused by it.
TEST_F(RunDownload, AnAnswerThatCannotLandPausesAndKeepsTheBytesHeld) {
    // This is far above any disk size, so the announced size alone is enough to refuse the answer.
    constexpr std::uint64_t kHuge = 9'999'999'999'999;  // about 9 TB
    const std::string flood(256 * 1024, 'x');
    struct Case {
        const char* what;
        std::size_t held;
        ServerRule rule;
        std::uint64_t total;
    };
    // Row one is a 200 after 40 bytes held, row two a 206 with nothing held, and row three a 206
    // starting at byte 60 when 40 were held.
    const Case cases[] = {
        {"a 200 announcing a size no disk holds",
         40,
         {.omit_headers = {"Content-Length"},
          .extra_headers = {{"Content-Length", std::to_string(kHuge)}},
          .body = flood,
          .ignore_range = true},
         kHuge},
        {"a 206 announcing a size no disk holds",
         0,
         {.status = 206,
          .omit_headers = {"Content-Length", "Content-Range"},
          .extra_headers = {{"Content-Range",
                             "bytes 0-" + std::to_string(kHuge - 1) + "/" + std::to_string(kHuge)}},
          .body = flood,
          .ignore_range = true},
         kHuge},
        {"a resume answered from a later byte",
         40,
         {.status = 206,
          .omit_headers = {"Content-Length"},
          .extra_headers = {{"Content-Range", "bytes 60-99/100"}},
          .body = body.substr(60),
          .ignore_range = true},
         100},
    };
    for (const auto& c : cases) {
        fs::remove_all(data);
        fs::create_directories(data);
        write_file(partial_file, body.substr(0, c.held));
        server->set_rule(kPath, c.rule);
        // The stop is queued before the attempt, so it is waiting when the answer's head arrives.
        auto [stop_tx, stop_rx] = make_channel<bool>();
        stop_tx.send(true);
        DownloadJob j = job();
        EXPECT_FALSE(download_attempt(j, stop_rx, options())) << c.what;
        // Only the first event and a resumable pause are emitted, each carrying the announced
        // total and the bytes held. No chunk event comes, because nothing is written.
        EXPECT_EQ(events(), (std::vector{ev(c.total, c.held, Downloading),
                                         ev(c.total, c.held, Paused, false, true)}))
            << c.what;
        EXPECT_EQ(read_file(partial_file), body.substr(0, c.held)) << c.what;
        // The job's progress still counts the bytes held, so the resume starts from them.
        EXPECT_EQ(j.progress->get(), c.held) << c.what;

        server->clear_rules();
        // The same receiver is reused. The queued stop was consumed by the pause above, so this
        // attempt runs to the end.
        EXPECT_TRUE(download_attempt(j, stop_rx, options())) << c.what;
        EXPECT_EQ(last_range(), "bytes=" + std::to_string(c.held) + "-") << c.what;
        EXPECT_EQ(read_file(final_file), body) << c.what;
        // The events of the resumed attempt are drained, so the next row's comparison sees only
        // its own attempt.
        app->take();
    }
}

// A server, or a cache in front of it, that answers a resume with a range from an earlier byte:
// the answer replaces what the file held from that byte on, and the digest is of the file so
// cut. The bytes held past that byte are wrong here, so only a cut file passes the check.
TEST_F(RunDownload, AResumeAnsweredFromAnEarlierByteGoesOnFromThere) {
    struct Case {
        const char* what;
        fs::path held_in;
        std::string held;
        std::uint64_t first;
    };
    // Every row holds 40 bytes and asks from byte 40. In row two the first 20 bytes are right and
    // the next 20 wrong, and the answer from byte 20 overwrites exactly the wrong ones.
    const Case cases[] = {
        {"from byte 0", partial_file, std::string(40, 'x'), 0},
        {"from a byte between", partial_file, body.substr(0, 20) + std::string(20, 'x'), 20},
        {"from byte 0, to a finished package too short", final_file, std::string(40, 'x'), 0},
    };
    for (const auto& c : cases) {
        fs::remove_all(data);
        fs::create_directories(data);
        write_file(c.held_in, c.held);
        server->set_rule(
            kPath,
            {.status = 206,
             .omit_headers = {"Content-Range"},
             .extra_headers = {{"Content-Range", "bytes " + std::to_string(c.first) + "-99/100"}},
             .body = body.substr(c.first),
             .ignore_range = true});
        DownloadJob j = job();
        EXPECT_TRUE(attempt(j)) << c.what;
        EXPECT_EQ(last_range(), "bytes=40-") << c.what;
        // The first event reports the answer's first byte rather than the 40 bytes held, because
        // bytes past it no longer count.
        EXPECT_EQ(events(), (std::vector{ev(100, c.first, Downloading), ev(100, 100, Downloading),
                                         ev(100, 100, Validating), ev(100, 100, Done)}))
            << c.what;
        EXPECT_EQ(read_file(final_file), body) << c.what;
        EXPECT_FALSE(fs::exists(partial_file)) << c.what;
    }
}

// A finished package too short, answered from byte 0: it is set aside before the cut, so a stop
// that ends the attempt before the first byte leaves no cut file under the final name.
TEST_F(RunDownload, AFinishedPackageCutBackNeverKeepsItsName) {
    fs::create_directories(data);
    // The final name holds the first 40 bytes of the package, which the 206 from byte 0 will cut
    // back.
    write_file(final_file, body.substr(0, 40));
    server->set_rule(kPath, {.status = 206,
                             .omit_headers = {"Content-Range"},
                             .extra_headers = {{"Content-Range", "bytes 0-99/100"}},
                             .ignore_range = true});
    auto [stop_tx, stop_rx] = make_channel<bool>();
    stop_tx.send(true);
    DownloadJob j = job();
    EXPECT_FALSE(download_attempt(j, stop_rx, options()));
    // The count drops to 0 before the stop is taken, since the answer restarts at byte 0.
    EXPECT_EQ(events(), (std::vector{ev(100, 0, Downloading), ev(100, 0, Paused, false, true)}));
    EXPECT_FALSE(fs::exists(final_file));
    // The bytes now sit at the partial name, cut to empty, and the final name is gone.
    EXPECT_EQ(read_file(partial_file), "");

    server->clear_rules();
    EXPECT_TRUE(download_attempt(j, stop_rx, options()));
    EXPECT_EQ(read_file(final_file), body);
}

// Something that is no regular file at the partial or the final name is never written into
// nor taken for the package: at the partial name the attempt cannot hold a file; at the final
// name the package is downloaded beside it and takes its name.
TEST_F(RunDownload, WhatIsNoRegularFileIsNeverThePackagesFile) {
    // An ASSERT inside a lambda only returns from the lambda. The failure is still recorded for
    // the test.
    const auto fifo = [](const fs::path& at) { ASSERT_EQ(::mkfifo(at.c_str(), 0600), 0); };
    const auto null_device = [](const fs::path& at) {
        ASSERT_EQ(::mknod(at.c_str(), S_IFCHR | 0600, ::makedev(1, 3)), 0) << std::strerror(errno);
        // A device the file system lets us use: the row shows that it is refused, not unusable.
        const UniqueFd usable(::open(at.c_str(), O_WRONLY | O_CLOEXEC));
        ASSERT_TRUE(usable) << std::strerror(errno);
    };
    struct Case {
        const char* what;
        fs::path at;
        std::function<void(const fs::path&)> plant;
    };
    // There are two kinds of node, each planted at both names, giving four rows.
    const Case cases[] = {
        {"a FIFO at the partial name", partial_file, fifo},
        {"a device at the partial name", partial_file, null_device},
        {"a FIFO at the final name", final_file, fifo},
        {"a device at the final name", final_file, null_device},
    };
    for (const auto& c : cases) {
        fs::remove_all(data);
        fs::create_directories(data);
        c.plant(c.at);
        DownloadJob j = job();
        const Status result = attempt(j);
        // At the partial name, the answer's head is read (the total of 100 is known), but no
        // Downloading event is emitted and the node is left in place, not replaced by a regular
        // file.
        if (c.at == partial_file) {
            EXPECT_FALSE(result) << c.what;
            // app->take() is used without collapsing, so the single pause is the whole list.
            EXPECT_EQ(app->take(), std::vector{ev(100, 0, Paused, false, true)}) << c.what;
            EXPECT_FALSE(fs::is_regular_file(partial_file)) << c.what;
            EXPECT_FALSE(fs::exists(final_file)) << c.what;
        } else {
            // At the final name, the package downloads beside the planted node and then takes its
            // name.
            EXPECT_TRUE(result) << c.what;
            EXPECT_EQ(events(), (std::vector{ev(100, 0, Downloading), ev(100, 100, Downloading),
                                             ev(100, 100, Validating), ev(100, 100, Done)}))
                << c.what;
            // Read only when regular: a FIFO left there would hold the test's own open.
            if (!fs::is_regular_file(final_file)) {
                ADD_FAILURE() << c.what << ": no regular file carries the final name";
                continue;
            }
            EXPECT_EQ(read_file(final_file), body) << c.what;
        }
    }
}

TEST_F(RunDownload, ADigestMismatchDeletesThePartialFile) {
    DownloadJob j = job();
    // This checksum cannot match the body, so the digest check fails after a full download.
    j.checksum = std::string(64, '0');
    EXPECT_FALSE(attempt(j));
    EXPECT_EQ(events(), (std::vector{ev(100, 0, Downloading), ev(100, 100, Downloading),
                                     ev(100, 100, Validating), ev(100, 0, Paused, true)}));
    EXPECT_FALSE(fs::exists(partial_file));
    EXPECT_FALSE(fs::exists(final_file));
    EXPECT_EQ(j.progress->get(), 0u);
    EXPECT_FALSE(j.done);
    // The second attempt restarts from byte 0 and fails again, since the checksum is still wrong.
    EXPECT_FALSE(attempt(j));
    EXPECT_EQ(last_range(), "bytes=0-");
}

TEST_F(RunDownload, AFailedRenameKeepsTheCheckedFileForARetry) {
    // The rename onto the final name fails because a directory already sits there.
    fs::create_directories(final_file);  // a folder takes the final name
    DownloadJob j = job();
    EXPECT_FALSE(attempt(j));
    // The bytes are sound: shown as a pause the user can resume, neither as a damaged package
    // nor left at "Validating".
    EXPECT_EQ(events(), (std::vector{ev(100, 0, Downloading), ev(100, 100, Downloading),
                                     ev(100, 100, Validating), ev(100, 100, Paused, false, true)}));
    EXPECT_EQ(read_file(partial_file), body);
    EXPECT_FALSE(j.done);
    EXPECT_EQ(j.progress->get(), 100u);

    fs::remove(final_file);
    EXPECT_TRUE(attempt(j));
    // All 100 bytes are held, so the resume asks from byte 100. No chunk event comes: the attempt
    // goes straight from the first event to Validating.
    EXPECT_EQ(last_range(), "bytes=100-");
    EXPECT_EQ(events(), (std::vector{ev(100, 100, Downloading), ev(100, 100, Validating),
                                     ev(100, 100, Done)}));
    EXPECT_EQ(read_file(final_file), body);
    EXPECT_FALSE(fs::exists(partial_file));
    EXPECT_TRUE(j.done);
}

TEST_F(RunDownload, TheChecksumsLetterCaseDoesNotMatter) {
    DownloadJob j = job();
    std::string lower = sha256_hex(body);
    // The expected digest is lowered by hand, so the test holds whatever case sha256_hex produces.
    for (char& c : lower) c = static_cast<char>(std::tolower(c));
    j.checksum = lower;
    EXPECT_TRUE(attempt(j));
    EXPECT_TRUE(j.done);
}

TEST_F(RunDownload, ACompleteFileGoesStraightToTheCheck) {
    struct Case {
        const char* what;
        ServerRule rule;
    };
    const Case cases[] = {
        {"416", {}},
        // The range is not the one asked for, but nothing is missing: the body is never waited for.
        {"206 with the whole package",
         {.status = 206,
          .omit_headers = {"Content-Range"},
          .extra_headers = {{"Content-Range", "bytes 0-99/100"}},
          .stall_body = true,
          .ignore_range = true}},
    };
    for (const auto& c : cases) {
        fs::remove_all(data);
        fs::create_directories(data);
        // The partial file already holds all 100 bytes, which equals the total.
        write_file(partial_file, body);
        server->set_rule(kPath, c.rule);
        DownloadJob j = job();
        // With stall_body the 206 row's body never arrives. Passing within the attempt shows that
        // it was not read.
        EXPECT_TRUE(attempt(j)) << c.what;
        EXPECT_EQ(last_range(), "bytes=100-") << c.what;
        EXPECT_EQ(events(), (std::vector{ev(100, 100, Downloading), ev(100, 100, Validating),
                                         ev(100, 100, Done)}))
            << c.what;
        EXPECT_EQ(read_file(final_file), body) << c.what;
    }
}

TEST_F(RunDownload, AFinishedPackageIsCheckedInPlace) {
    fs::create_directories(data);
    // The whole, correct package already lies under the final name.
    write_file(final_file, body);
    DownloadJob j = job();
    EXPECT_TRUE(attempt(j));
    // The events show the 100 bytes held under the final name, then validation and Done, with no
    // partial file created.
    EXPECT_EQ(events(), (std::vector{ev(100, 100, Downloading), ev(100, 100, Validating),
                                     ev(100, 100, Done)}));
    EXPECT_EQ(read_file(final_file), body);
    EXPECT_FALSE(fs::exists(partial_file));
}

TEST_F(RunDownload, AWrongFinishedPackageDoesNotKeepItsName) {
    fs::create_directories(data);
    // The size is right but the bytes are wrong, so only the digest check can catch it.
    write_file(final_file, std::string(100, 'x'));
    DownloadJob j = job();
    EXPECT_FALSE(attempt(j));
    // The failed digest ends with a corrupted, non-resumable pause, and the final name is freed
    // for the retry.
    EXPECT_EQ(events().back(), ev(100, 0, Paused, true));
    EXPECT_FALSE(fs::exists(final_file));
    EXPECT_TRUE(attempt(j));
    EXPECT_EQ(read_file(final_file), body);
}

TEST_F(RunDownload, ATooShortFinishedPackageIsCompletedAside) {
    fs::create_directories(data);
    write_file(final_file, body.substr(0, 40));
    DownloadJob j = job();
    // The gate holds the request at the server, so the attempt waits with its request sent and
    // unanswered.
    server->gate(kPath);
    std::thread release([&] {
        // This waits until the attempt's request has reached the server. The file read that
        // follows then falls inside the attempt.
        server->wait_for_requests(kPath, 1);
        // While bytes are on their way the final name holds nothing unchecked.
        EXPECT_EQ(read_file(final_file), body.substr(0, 40));
        server->release(kPath);
    });
    EXPECT_TRUE(attempt(j));
    // The join comes before the checks below, so the thread's own check has finished and the
    // thread no longer touches the fixture.
    release.join();
    // The 40 bytes held under the final name are resumed from, not discarded.
    EXPECT_EQ(last_range(), "bytes=40-");
    EXPECT_EQ(read_file(final_file), body);
    EXPECT_FALSE(fs::exists(partial_file));
}

TEST_F(RunDownload, ADoneJobOnlyReportsDone) {
    DownloadJob j = job();
    j.done = true;
    EXPECT_TRUE(attempt(j));
    // A done job emits only Done with both counts zero.
    EXPECT_EQ(events(), std::vector{ev(0, 0, Done)});
    EXPECT_TRUE(server->requests().empty());
    // A done job sends no request and creates no data folder.
    EXPECT_FALSE(fs::exists(data));
}

TEST_F(RunDownload, AQueuedStopPausesAtTheFirstRead) {
    auto [stop_tx, stop_rx] = make_channel<bool>();
    // The stop is queued before the attempt, so it is waiting at the first read of the body.
    stop_tx.send(true);
    DownloadJob j = job();
    const Status result = download_attempt(j, stop_rx, options());
    ASSERT_FALSE(result);
    // The pause is reported both as an error whose message is "paused" and as a resumable Paused
    // event.
    EXPECT_EQ(result.error().message, "paused");
    EXPECT_EQ(events(), (std::vector{ev(100, 0, Downloading), ev(100, 0, Paused, false, true)}));
    // The partial file already exists, although it holds no byte.
    EXPECT_TRUE(fs::exists(partial_file));
    // The pause consumed the queued stop, so none remains for a later attempt.
    EXPECT_EQ(stop_rx.try_recv(), std::nullopt);
}

// A stop queued before an attempt that reads no body and fails its check is taken with it: the
// 重试 that follows runs to the end.
TEST_F(RunDownload, AStopQueuedBehindAFailedCheckEndsWithIt) {
    fs::create_directories(data);
    // The partial file holds 100 wrong bytes, so no body is read and the check fails.
    write_file(partial_file, std::string(100, 'x'));
    auto [stop_tx, stop_rx] = make_channel<bool>();
    stop_tx.send(true);
    DownloadJob j = job();
    EXPECT_FALSE(download_attempt(j, stop_rx, options()));
    // No Paused event for the stop precedes Validating. The failed check's corrupted pause is the
    // only pause.
    EXPECT_EQ(events(), (std::vector{ev(100, 100, Downloading), ev(100, 100, Validating),
                                     ev(100, 0, Paused, true)}));
    // The same receiver is reused, and this attempt completes from byte 0, so the stop was
    // consumed with the failed check.
    EXPECT_TRUE(download_attempt(j, stop_rx, options()));
    EXPECT_EQ(last_range(), "bytes=0-");
    EXPECT_EQ(read_file(final_file), body);
}

// Sends two stops once the first piece of the body is written, as a double click on the
// percentage does, while the rest of the body is held back; then lets it go.
class DoubleClickAtFirstPiece : public testing::RecordingApp {
  public:
    DoubleClickAtFirstPiece(Sender<bool> stop, UpdateServer& server)
        : stop_(std::move(stop)), server_(server) {}
    // The base call records the event first, so peek().back() is the event just emitted.
    bool emit_all(std::string_view event, std::string payload) override {
        const bool ok = RecordingApp::emit_all(event, std::move(payload));
        // The first event with a count above zero marks the first written piece. clicked_ makes
        // the stops fire once, so the resume made through this same app is not stopped by it.
        if (!clicked_ && peek().back().ongoing > 0) {
            clicked_ = true;
            stop_.send(true);
            // Both stops are queued before the gate opens, so they are waiting when the rest of
            // the body can arrive.
            stop_.send(true);
            server_.release(kPath);
        }
        return ok;
    }

  private:
    Sender<bool> stop_;
    UpdateServer& server_;
    bool clicked_ = false;
};

TEST_F(RunDownload, ADoubleClickedStopPausesOnceAndOneClickResumes) {
    auto [stop_tx, stop_rx] = make_channel<bool>();
    auto clicker = std::make_shared<DoubleClickAtFirstPiece>(stop_tx, *server);
    // The body is sent in 10-byte pieces, and gate_body holds it back until the clicker releases
    // it.
    server->set_rule(kPath, {.chunk_bytes = 10});
    server->gate_body(kPath);
    DownloadJob j(server->url() + kPath, sha256_hex(body), EVENT_BH, clicker);
    const Status result = download_attempt(j, stop_rx, options());
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error().message, "paused");
    const auto seen = collapse_chunks(clicker->take());
    // The collapsed list holds exactly three events: the first, the last chunk and one pause.
    // Three entries show that the two stops made only one pause.
    ASSERT_EQ(seen.size(), 3u) << describe(seen);
    // The count held is wherever the stop landed. All the test needs is that it lies strictly
    // between 0 and 100.
    const std::uint64_t held = seen[1].ongoing;
    EXPECT_GT(held, 0u);
    EXPECT_LT(held, 100u);
    EXPECT_EQ(seen[2], ev(100, held, Paused, false, true));

    server->clear_rules();
    EXPECT_TRUE(download_attempt(j, stop_rx, options()));
    // The resume asks from exactly the bytes held at the pause, and the second stop does not pause
    // it.
    EXPECT_EQ(last_range(), "bytes=" + std::to_string(held) + "-");
    EXPECT_EQ(read_file(final_file), body);
    EXPECT_EQ(clicker->take().back(), ev(100, 100, Done));
}

// Sends a stop the moment it sees a chunk event that completes the package.
class StopAtEnd : public webview::AppHandle {
  public:
    explicit StopAtEnd(Sender<bool> stop) : stop_(std::move(stop)) {}
    // Payloads are kept as raw JSON strings. The match relies on ongoing and background appearing
    // next to each other in to_json's output, which is true for the chunk that reaches 100.
    bool emit_all(std::string_view, std::string payload) override {
        seen.push_back(payload);
        if (payload.find(R"("ongoing":100,"background":"Downloading")") != std::string::npos) {
            // The stop is sent from inside the emit, while all 100 bytes are written and before
            // the attempt's next read finds the end.
            stop_.send(true);
        }
        // The emit always reports success, so only the stop affects the attempt.
        return true;
    }
    std::vector<std::string> seen;

  private:
    Sender<bool> stop_;
};

TEST_F(RunDownload, AStopIsTakenEvenBeforeTheReadThatFindsTheEnd) {
    auto [stop_tx, stop_rx] = make_channel<bool>();
    auto stopper = std::make_shared<StopAtEnd>(stop_tx);
    DownloadJob j(server->url() + kPath, sha256_hex(body), EVENT_BH, stopper);
    const Status result = download_attempt(j, stop_rx, options());
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error().message, "paused");
    // The last payload is a resumable pause at 100, not Validating, so the stop is taken even with
    // the package complete.
    EXPECT_EQ(stopper->seen.back(), ev(100, 100, Paused, false, true).to_json());
    EXPECT_EQ(fs::file_size(partial_file), 100u);
    EXPECT_FALSE(fs::exists(final_file));

    // A new job shows that a resume needs nothing from the stopped job: it finds the 100 bytes
    // held at the partial name.
    DownloadJob again = job();
    EXPECT_TRUE(attempt(again));
    EXPECT_EQ(last_range(), "bytes=100-");
    EXPECT_EQ(read_file(final_file), body);
}

TEST_F(RunDownload, AFalseStopChangesNothing) {
    auto [stop_tx, stop_rx] = make_channel<bool>();
    // A false value on the channel does not stop the attempt.
    stop_tx.send(false);
    DownloadJob j = job();
    EXPECT_TRUE(download_attempt(j, stop_rx, options()));
    EXPECT_TRUE(j.done);
}

TEST_F(RunDownload, AChangedEntityTagPausesWithTheBytesHeld) {
    fs::create_directories(data);
    write_file(partial_file, body.substr(0, 40));
    // The server's tag differs from the one the job remembers, so the answer is not the range
    // asked for.
    server->set_rule(kPath, {.etag = "\"B\""});
    DownloadJob j = job();
    j.etag = "\"A\"";
    const Status result = attempt(j);
    ASSERT_FALSE(result);
    // The attempt fails with this message, and a single resumable pause is emitted with the 40
    // bytes held.
    EXPECT_EQ(result.error().message, "resource unavaliable");
    EXPECT_EQ(events(), std::vector{ev(100, 40, Paused, false, true)});
    EXPECT_EQ(read_file(partial_file), body.substr(0, 40));
    EXPECT_EQ(j.etag, "\"A\"");
    EXPECT_EQ(j.total, 100u);
    // The remembered tag is sent as If-Range on the first request.
    EXPECT_EQ(server->requests_for(kPath).at(0).header("If-Range"), "\"A\"");
}

TEST_F(RunDownload, TheRememberedTagIsSentBack) {
    server->set_rule(kPath, {.etag = "\"T\""});
    auto [stop_tx, stop_rx] = make_channel<bool>();
    stop_tx.send(true);
    DownloadJob j = job();
    // A stopped attempt still learns the tag from the answer's head.
    EXPECT_FALSE(download_attempt(j, stop_rx, options()));
    EXPECT_EQ(j.etag, "\"T\"");
    EXPECT_TRUE(attempt(j));
    const auto requests = server->requests_for(kPath);
    // The first request had no tag to send, so it carries no If-Range. The second sends the learnt
    // one.
    EXPECT_EQ(requests.at(0).header("If-Range"), std::nullopt);
    EXPECT_EQ(requests.at(1).header("If-Range"), "\"T\"");
}

TEST_F(RunDownload, NoTagNoIfRange) {
    server->set_rule(kPath, {.omit_headers = {"ETag"}});
    DownloadJob j = job();
    // A checksum that never matches makes both attempts fail, which produces the second request
    // checked below.
    j.checksum = "00";
    EXPECT_FALSE(attempt(j));
    EXPECT_EQ(j.etag, "");
    EXPECT_FALSE(attempt(j));
    // With no ETag in the answer, the job's tag stays empty and If-Range is left out.
    EXPECT_EQ(server->requests_for(kPath).at(1).header("If-Range"), std::nullopt);
}

// An attempt that gets no answer carrying the package, or one whose head does not read, pauses
// with the bytes held: one click makes the next attempt. A refused answer's head changes nothing
// of the job.
TEST_F(RunDownload, AnAttemptWithoutAUsableAnswerPausesWithTheBytesHeld) {
    // Its head is the answer at once; the body that never comes is not waited for.
    server->set_rule("/no-place", {.status = 302, .stall_body = true});
    struct Case {
        const char* what;
        ServerRule rule;
        // When the error is null, any failure passes. Only the events, the files and the job
        // fields are checked.
        const char* error;  // nullptr: any
        std::chrono::milliseconds answer_limit = kHangLimit;
    };
    // The redirect rows cover each outcome: a 404 at the target, a refused file: scheme, a loop
    // back to the package, a lower-case location header that is still followed, and an empty
    // Location. The Content-Range rows all announce a value that must be refused. "no answer"
    // relies on answer_timeout alone.
    const Case cases[] = {
        {"404", {.status = 404}, "404"},
        {"302 without a place", {.status = 302}, "302"},
        {"302 to nothing", {.status = 302, .extra_headers = {{"Location", "/elsewhere"}}}, "404"},
        {"302 to a file",
         {.status = 302, .extra_headers = {{"Location", "file:///etc/hostname"}}},
         nullptr},
        {"302 to itself", {.status = 302, .extra_headers = {{"Location", kPath}}}, nullptr},
        {"302 with a lower-case location to nothing",
         {.status = 302, .extra_headers = {{"location", "/elsewhere"}}},
         "404"},
        {"302 with an empty Location",
         {.status = 302, .extra_headers = {{"Location", ""}}, .stall_body = true},
         "302"},
        {"302 to a 302 without a place",
         {.status = 302, .extra_headers = {{"Location", "/no-place"}}},
         "302"},
        {"500", {.status = 500}, "500"},
        {"503", {.status = 503}, "503"},
        {"no size in Content-Range",
         {.extra_headers = {{"Content-Range", "bytes 0-9/*"}}, .ignore_range = true},
         nullptr},
        {"Content-Range not visible ASCII",
         {.extra_headers = {{"Content-Range", "bytes 0-99/1\x80"}}, .ignore_range = true},
         nullptr},
        {"negative size",
         {.extra_headers = {{"Content-Range", "bytes 0-99/-100"}}, .ignore_range = true},
         nullptr},
        {"size beyond 64 bits",
         {.extra_headers = {{"Content-Range", "bytes 0-99/18446744073709551616"}},
          .ignore_range = true},
         nullptr},
        {"size 0 below the range's end",
         {.extra_headers = {{"Content-Range", "bytes 40-99/0"}}, .ignore_range = true},
         nullptr},
        {"size at the range's last byte",
         {.extra_headers = {{"Content-Range", "bytes 0-99/99"}}, .ignore_range = true},
         nullptr},
        {"no last byte",
         {.extra_headers = {{"Content-Range", "bytes 40-/100"}}, .ignore_range = true},
         nullptr},
        {"no first byte",
         {.extra_headers = {{"Content-Range", "bytes -99/100"}}, .ignore_range = true},
         nullptr},
        {"first byte past the last",
         {.extra_headers = {{"Content-Range", "bytes 1000-999/3030"}}, .ignore_range = true},
         nullptr},
        {"a range that is neither * nor two bytes",
         {.extra_headers = {{"Content-Range", "bytes 5/100"}}, .ignore_range = true},
         nullptr},
        {"another unit",
         {.extra_headers = {{"Content-Range", "items 0-99/100"}}, .ignore_range = true},
         nullptr},
        {"no unit",
         {.extra_headers = {{"Content-Range", "0-99/100"}}, .ignore_range = true},
         nullptr},
        {"a control byte in the unit",
         {.extra_headers = {{"Content-Range",
                             "byt\x01"
                             "es 0-99/100"}},
          .ignore_range = true},
         nullptr},
        {"a size one past 64 bits",
         {.extra_headers = {{"Content-Range", "bytes 0-0/18446744073709551617"}},
          .ignore_range = true},
         nullptr},
        {"no answer", {.no_answer = true}, nullptr, scaled(std::chrono::milliseconds(500))},
    };
    for (const auto& c : cases) {
        fs::remove_all(data);
        fs::create_directories(data);
        write_file(partial_file, body.substr(0, 40));
        server->set_rule(kPath, c.rule);
        DownloadJob j = job();
        j.total = 100;  // what an earlier attempt learnt
        DownloadOptions limited = options();
        // Only the "no answer" row shortens the wait for an answer.
        limited.answer_timeout = c.answer_limit;
        const Status result = attempt(j, limited);
        ASSERT_FALSE(result) << c.what;
        if (c.error != nullptr) {
            EXPECT_EQ(result.error().message, c.error) << c.what;
        }
        // Every row ends with the same single pause at the 40 bytes held: no Downloading event,
        // the file untouched, and total and progress unchanged.
        EXPECT_EQ(app->take(), std::vector{ev(100, 40, Paused, false, true)}) << c.what;
        EXPECT_EQ(read_file(partial_file), body.substr(0, 40)) << c.what;
        EXPECT_EQ(j.total, 100u) << c.what;
        EXPECT_EQ(j.progress->get(), 40u) << c.what;
        EXPECT_FALSE(fs::exists(final_file)) << c.what;
    }
}

// A refused answer tells about an error page: its entity tag, sent back as If-Range, would make
// the package's own answer look like a changed package, and its length is no package size.
TEST_F(RunDownload, ARefusedAnswersHeadDoesNotSpoilTheNextAttempt) {
    fs::create_directories(data);
    write_file(partial_file, body.substr(0, 40));
    // The error page carries its own body and entity tag.
    server->set_rule(kPath, {.status = 503, .body = "down for maintenance", .etag = "\"page\""});
    DownloadJob j = job();
    EXPECT_FALSE(attempt(j));
    // The total shows 0 because the error page's length was not taken as the package's size.
    EXPECT_EQ(events(), std::vector{ev(0, 40, Paused, false, true)});
    EXPECT_EQ(j.etag, "");
    EXPECT_EQ(j.total, 0u);

    server->clear_rules();
    EXPECT_TRUE(attempt(j));
    const auto requests = server->requests_for(kPath);
    EXPECT_EQ(requests.back().header("Range"), "bytes=40-");
    // Because the error page's tag was not kept, the retry asks for the range with no If-Range and
    // gets the 206.
    EXPECT_EQ(requests.back().header("If-Range"), std::nullopt);
    EXPECT_EQ(read_file(final_file), body);
}

// Resume clicked while the server is down: the row pauses again, and once the server is back one
// click goes on from the bytes held.
TEST_F(RunDownload, AServerThatIsDownPausesAndTheNextAttemptGoesOn) {
    fs::create_directories(data);
    write_file(partial_file, body.substr(0, 40));
    DownloadJob j = job();
    // The port is noted before the server is destroyed, so the restarted one answers at the job's
    // URL.
    const std::uint16_t port = server->port();
    server.reset();
    EXPECT_FALSE(attempt(j));
    // The server is unreachable, so the attempt emits only a resumable pause at the 40 bytes held,
    // with total 0.
    EXPECT_EQ(events(), std::vector{ev(0, 40, Paused, false, true)});
    EXPECT_EQ(read_file(partial_file), body.substr(0, 40));

    auto back = UpdateServer::start({.root = root.path(), .port = port});
    ASSERT_TRUE(back) << back.error().message;
    server = std::move(*back);
    EXPECT_TRUE(attempt(j));
    EXPECT_EQ(last_range(), "bytes=40-");
    EXPECT_EQ(read_file(final_file), body);
}

TEST_F(RunDownload, RedirectsAreFollowedWithRangeAndIfRange) {
    testing::TempDir cdn_root{"telvo-cdn"};
    fs::create_directories(cdn_root / "cdn");
    write_file(cdn_root / "cdn/p.zip", body);
    auto cdn = UpdateServer::start({.root = cdn_root.path()});
    ASSERT_TRUE(cdn) << cdn.error().message;
    (*cdn)->set_rule("/cdn/p.zip", {.etag = "\"T\""});
    // Ten hops: the package path, /hop/8 ... /hop/0, then the other host.
    server->set_rule(kPath, {.status = 302, .extra_headers = {{"Location", "/hop/8"}}});
    // Row n=0 points to the CDN, and each later n points to n-1, so /hop/9 leads down the same
    // chain.
    for (int n = 0; n <= 9; ++n) {
        const std::string next =
            n == 0 ? (*cdn)->url() + "/cdn/p.zip" : "/hop/" + std::to_string(n - 1);
        server->set_rule("/hop/" + std::to_string(n),
                         {.status = 302, .extra_headers = {{"Location", next}}});
    }
    fs::create_directories(data);
    write_file(partial_file, body.substr(0, 40));
    DownloadJob j = job();
    // The tag matches the CDN's, so its If-Range check passes and it answers 206 from byte 40.
    j.etag = "\"T\"";
    EXPECT_TRUE(attempt(j));
    EXPECT_EQ(events(), (std::vector{ev(100, 40, Downloading), ev(100, 100, Downloading),
                                     ev(100, 100, Validating), ev(100, 100, Done)}));
    EXPECT_EQ(read_file(final_file), body);
    const auto fetched = (*cdn)->requests_for("/cdn/p.zip");
    ASSERT_EQ(fetched.size(), 1u);
    EXPECT_EQ(fetched[0].header("Range"), "bytes=40-");
    EXPECT_EQ(fetched[0].header("If-Range"), "\"T\"");
    // Range, If-Range and User-Agent all survive every hop and the change of host.
    EXPECT_EQ(fetched[0].header("User-Agent"), "telvo/quarterly");

    // One hop more than the limit.
    server->set_rule(kPath, {.status = 302, .extra_headers = {{"Location", "/hop/9"}}});
    DownloadJob again = job();
    EXPECT_FALSE(attempt(again));
    // The 100 bytes held are the finished package from the first run. The total is 0 because the
    // new job never got a usable head.
    EXPECT_EQ(app->take(), std::vector{ev(0, 100, Paused, false, true)});
    EXPECT_EQ((*cdn)->requests_for("/cdn/p.zip").size(), 1u);
}

TEST_F(RunDownload, TheSizeIsReadAfterTheLastSlash) {
    // A size of 0 marks a value that must be refused. The others are read with a sign, a tab, a
    // capitalised unit, extra spaces or a * range.
    const std::pair<const char*, std::uint64_t> cases[] = {
        {"1234", 1234},           {"bytes 0-99/+100", 100}, {"bytes\t0-99/100", 100},
        {"Bytes  0-99/100", 100}, {"bytes */100", 100},     {"bytes 0-99/\t", 0},
        {"a/b/c/77", 0}};
    for (const auto& [value, size] : cases) {
        server->set_rule(kPath,
                         {.extra_headers = {{"Content-Range", value}}, .ignore_range = true});
        DownloadJob j = job();
        (void)attempt(j);
        const auto seen = app->take();
        if (size == 0) {
            // A refused value yields only a pause with nothing known.
            EXPECT_EQ(seen, std::vector{ev(0, 0, Paused, false, true)}) << value;
            continue;
        }
        EXPECT_EQ(j.total, size) << value;
        ASSERT_FALSE(seen.empty()) << value;
        EXPECT_EQ(seen.at(0), ev(size, 0, Downloading)) << value;
        // Accepted rows may have written bytes, so the data folder is cleared before the next row
        // runs.
        std::filesystem::remove_all(data);
    }
}

TEST_F(RunDownload, AStalledBodyPausesAfterTheLastChunk) {
    server->set_rule(kPath, {.stall_body = true});
    DownloadJob j = job();
    // The head may take its time on a loaded machine; the stall is what the limit is about.
    DownloadOptions limited = options();
    // Only the wait between reads is shortened. The answer's head still gets the long limit.
    limited.read_timeout = scaled(std::chrono::milliseconds(300));
    EXPECT_FALSE(attempt(j, limited));
    // The head arrived with its size, and the body never came, so the attempt pauses after its
    // first event.
    EXPECT_EQ(events(), (std::vector{ev(100, 0, Downloading), ev(100, 0, Paused, false, true)}));
    EXPECT_TRUE(fs::exists(partial_file));
}

// The connection cut in the middle of the body: the row offers to go on, and one click finishes
// the package from the bytes held.
TEST_F(RunDownload, ADroppedConnectionKeepsTheBytesForTheNextAttempt) {
    // The server drops the connection once 50 bytes are sent.
    server->set_rule(kPath, {.drop_after = 50});
    DownloadJob j = job();
    EXPECT_FALSE(attempt(j));
    const auto seen = events();
    ASSERT_GE(seen.size(), 2u) << describe(seen);
    // The last chunk and the pause both show 50, matching the partial file's size.
    EXPECT_EQ(seen[seen.size() - 2], ev(100, 50, Downloading)) << describe(seen);
    EXPECT_EQ(seen.back(), ev(100, 50, Paused, false, true)) << describe(seen);
    EXPECT_EQ(fs::file_size(partial_file), 50u);
    server->clear_rules();
    EXPECT_TRUE(attempt(j));
    EXPECT_EQ(last_range(), "bytes=50-");
    EXPECT_EQ(read_file(final_file), body);
}

TEST_F(RunDownload, AStalePartialFileIsStartedAnew) {
    fs::create_directories(data);
    write_file(partial_file, "garbage from long ago");
    // Twenty days, in seconds.
    const std::int64_t twenty_days_ago = ::time(nullptr) - 20 * 86'400;
    const timespec times[2] = {{twenty_days_ago, 0}, {twenty_days_ago, 0}};
    // Both the access and the modification time are set back, so the partial file looks twenty
    // days old.
    ASSERT_EQ(::utimensat(AT_FDCWD, partial_file.c_str(), times, 0), 0);
    DownloadJob j = job();
    EXPECT_TRUE(attempt(j));
    // The old bytes are ignored: the request starts at byte 0 and the package downloads whole.
    EXPECT_EQ(last_range(), "bytes=0-");
    EXPECT_EQ(read_file(final_file), body);
}

TEST_F(RunDownload, AUrlWithoutFileNameSendsNothingAndPauses) {
    // No file name can be taken from any of these three paths.
    for (const char* path : {"/pkg/..", "/pkg/../", "/pkg/..\\."}) {
        DownloadJob j = job(path);
        EXPECT_FALSE(attempt(j)) << path;
        EXPECT_EQ(app->take(), std::vector{ev(0, 0, Paused, false, true)}) << path;
    }
    // No request was sent for any row and no data folder was made, so the refusal comes before any
    // network or disk work.
    EXPECT_TRUE(server->requests().empty());
    EXPECT_FALSE(fs::exists(data));
}

TEST_F(RunDownload, AnUnwritableDataFolderPausesAfterTheAnswer) {
    // A plain file sits where a parent directory of the data folder would have to go, so the
    // folder cannot be created.
    write_file(tmp / "blocker", "x");
    DownloadJob j = job();
    DownloadOptions blocked = options();
    blocked.data_folder = tmp / "blocker/data";
    EXPECT_FALSE(attempt(j, blocked));
    // The head gave the total of 100 before the folder failed, and exactly one request was sent.
    EXPECT_EQ(app->take(), std::vector{ev(100, 0, Paused, false, true)});
    EXPECT_EQ(server->requests_for(kPath).size(), 1u);
}

}  // namespace
}  // namespace telvo
