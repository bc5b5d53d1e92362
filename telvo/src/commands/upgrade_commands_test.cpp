/*
 * Drives bh_upgrade and uefi_upgrade through the dispatcher against packages built in the test:
 * ZIP archives made with libzip for the companion, and plain bytes for the firmware. Each package
 * gets a cached record whose checksum is the SHA-256 of its bytes. Starts are observed in two
 * ways: ObservedProcesses records every attempt, and installer_script writes into a FIFO. Reading
 * that FIFO in wait_for_start blocks until the script has really run.
 */
#include "telvo/src/commands/upgrade_commands.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <zip.h>

#include <array>
#include <chrono>
#include <fstream>
#include <iterator>
#include <mutex>
#include <shared_mutex>

#include "common/unique_fd.h"
#include "telvo/src/commands/srv_info_cache.h"
#include "telvo/src/commands/testing/command_fixture.h"
#include "telvo/src/download/http_stream.h"
#include "telvo/src/download/sha256_hex.h"
#include "tests/descriptor_list/descriptor_listing.h"
#include "tests/fixtures/time_limits.h"

namespace telvo {
namespace {
namespace fs = std::filesystem;

using testing::Answer;
using testing::CommandFixture;
using Entries = std::vector<std::pair<std::string, std::string>>;

std::string read_all(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    // Reads the whole file as bytes; a missing file gives the empty text.
    return {std::istreambuf_iterator<char>(in), {}};
}

// A ZIP archive holding `entries` (a name ending in "/" is a folder entry).
std::string zip_bytes(const fs::path& scratch, const Entries& entries) {
    int error = 0;
    // The archive is written to a scratch file on zip_close, then read back, and the scratch file
    // is removed.
    zip_t* archive = zip_open(scratch.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    EXPECT_NE(archive, nullptr);
    for (const auto& [name, content] : entries) {
        if (name.ends_with('/')) {
            // A folder entry carries no content.
            zip_dir_add(archive, name.c_str(), ZIP_FL_ENC_UTF_8);
            continue;
        }
        // With last argument 0, libzip does not free the buffer; `entries` keeps it alive until
        // zip_close reads it.
        zip_source_t* source = zip_source_buffer(archive, content.data(), content.size(), 0);
        EXPECT_GE(zip_file_add(archive, name.c_str(), source, ZIP_FL_ENC_UTF_8), 0);
    }
    EXPECT_EQ(zip_close(archive), 0);
    std::string bytes = read_all(scratch);
    fs::remove(scratch);
    return bytes;
}

class UpgradeCommands : public CommandFixture {
  protected:
    // A shell script that writes its arguments into a FIFO; reading the FIFO waits for the
    // started program, so a start is observed rather than assumed.
    std::string installer_script() {
        const fs::path fifo = temp_ / "started";
        // The FIFO is made once per test tree, so a second script in the same test reuses it.
        if (!fs::exists(fifo)) {
            EXPECT_EQ(mkfifo(fifo.c_str(), 0600), 0);
        }
        return "#!/bin/sh\necho \"started $*\" > '" + fifo.string() + "'\n";
    }
    std::string wait_for_start() {
        std::string line;
        // Opening the FIFO for reading blocks until the script opens it for writing, so this waits
        // for a real start.
        std::ifstream fifo(temp_ / "started");
        std::getline(fifo, line);
        return line;
    }
    // Puts a package into the data folder and caches the companion record for it.
    void bhu_package(const Entries& entries, std::string version = "1.02.3.5") {
        const std::string bytes = zip_bytes(temp_ / "scratch.zip", entries);
        write_file(data_ / "pkg.zip", bytes);
        // The record names /files/pkg.zip; the command finds the package in the data folder by the
        // last component.
        cache_bhu(std::move(version), "/files/pkg.zip", sha256_hex(bytes));
    }
    void uefi_package(const std::string& name, const std::string& bytes) {
        write_file(data_ / name, bytes);
        cache_uefi("N.1.07ABC06", "/files/" + name, sha256_hex(bytes));
    }
    std::vector<fs::path> started_programs() const {
        std::vector<fs::path> out;
        // Lists every attempt, including ones that threw.
        for (const auto& s : starts()) out.push_back(s.program);
        return out;
    }
};

TEST_F(UpgradeCommands, CompanionWithoutARecordTouchesNothing) {
    EXPECT_EQ(call("bh_upgrade"), "false");
    // Nothing is unpacked or written when no record is cached.
    EXPECT_TRUE(fs::is_empty(data_));
}

TEST_F(UpgradeCommands, CompanionRefusesWhatIsNotTheCheckedPackage) {
    struct Case {
        const char* what;
        std::string ap_path;
        bool write_package;
        bool zip;
        bool matching_checksum;
    };
    // Each case breaks one condition; the path "/files/.." names no file in the data folder.
    const Case cases[] = {
        {"record path names no file", "/files/..", true, true, true},
        {"package missing", "/files/pkg.zip", false, true, true},
        {"package not a ZIP archive", "/files/pkg.zip", true, false, true},
        {"digest differs from the record", "/files/pkg.zip", true, true, false},
    };
    for (const auto& c : cases) {
        // The data folder is emptied between cases, so a file one case wrote cannot make the next
        // case pass.
        fs::remove_all(data_);
        fs::create_directories(data_);
        const std::string bytes = c.zip ? zip_bytes(temp_ / "s.zip", {{"brindlehub-1.exe", "x"}})
                                        : std::string("plain text");
        if (c.write_package) write_file(data_ / "pkg.zip", bytes);
        cache_bhu("1", c.ap_path, c.matching_checksum ? sha256_hex(bytes) : sha256_hex("other"));
        EXPECT_EQ(call("bh_upgrade"), "false") << c.what;
        // Even a ZIP package with the wrong digest must not have been unpacked.
        EXPECT_FALSE(fs::exists(data_ / "brindlehub-1.exe")) << c.what;
    }
    EXPECT_TRUE(starts().empty());
}

TEST_F(UpgradeCommands, CompanionAnswersWhenAFifoStandsAtAnEntrysName) {
    bhu_package({{"readme.txt", "hello"}, {"brindlehub-1.02.3.5.exe", "x"}});
    // Opening a FIFO for writing blocks until a reader comes. The command must still answer false
    // and let go of the record lock.
    const fs::path fifo = data_ / "brindlehub-1.02.3.5.exe";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const Answer answer = invoke("bh_upgrade");
    // Unpacking a few bytes takes milliseconds under any sanitizer on a busy machine; the limit
    // only ends a command that would otherwise never answer.
    if (!answer.wait_for(telvo::testing::kHangLimit)) {
        ADD_FAILURE() << "no answer: the unpacking waits for a reader of the FIFO";
        // A reader lets the blocked open go on, so that the command ends before the fixture.
        const UniqueFd reader(::open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
        (void)answer.wait();
    }
    EXPECT_EQ(answer.json(), "false");
    // A fetch, which writes the records, can go on.
    const std::unique_lock writer(state_->srv_info->mutex, std::try_to_lock);
    // A write lock taken with try_to_lock shows the read lock was released.
    EXPECT_TRUE(writer.owns_lock());
    EXPECT_TRUE(starts().empty());
}

TEST_F(UpgradeCommands, CompanionStartsTheInstallerThePackageBrought) {
    bhu_package({{"setup/", ""},
                 {"setup/BrindleHub_Setup_1.02.3.5.exe", installer_script()},
                 {"readme.txt", "hello"}});
    EXPECT_EQ(call("bh_upgrade"), "true");
    // No arguments: $* is empty, which leaves only the trailing space.
    EXPECT_EQ(wait_for_start(), "started ");
    ASSERT_EQ(starts().size(), 1u);
    // The installer is found inside a folder of the package.
    EXPECT_EQ(starts()[0].program, data_ / "setup/BrindleHub_Setup_1.02.3.5.exe");
    EXPECT_TRUE(starts()[0].args.empty());
}

TEST_F(UpgradeCommands, TheInstallerGetsNoneOfTheDescriptorsOfADownloadUnderWay) {
    // The other row's download: its first piece is in, the server holds back the rest.
    write_file(www_ / "files/other.bin", std::string(64 * 1024, 'x'));
    // Small chunks and a held-back body keep the download open in mid-body while the upgrade runs.
    server_->set_rule("/files/other.bin", {.chunk_bytes = 1024});
    server_->gate_body("/files/other.bin");
    HttpRequest request;
    request.url = server_->url() + "/files/other.bin";
    auto download = HttpStream::open(request);
    ASSERT_TRUE(download.ok()) << download.error().message;
    std::array<char, 1024> piece;
    // One piece read shows the stream is open at the moment the installer starts.
    const auto read = (*download)->read(piece);
    ASSERT_TRUE(read.ok() && *read > 0);

    const fs::path listing_file = temp_ / "descriptors";
    // The shell holds the script open close-on-exec, so the lister sees what the installer got.
    bhu_package({{"brindlehub-1.02.3.5.exe", "#!/bin/sh\nexec '" +
                                                 testing::list_descriptors_program().string() +
                                                 "' '" + listing_file.string() + "'\n"}});
    EXPECT_EQ(call("bh_upgrade"), "true");
    const auto listing = testing::wait_for_listing(listing_file);
    ASSERT_TRUE(listing.ok()) << listing.error().message;
    // The installer must hold only the descriptors a new process has here, none of the download's.
    EXPECT_EQ(testing::listed_numbers(*listing), testing::standard_descriptors_open_here())
        << "the installer holds:\n"
        << *listing;
}

TEST_F(UpgradeCommands, AStartThatThrowsStillCountsAsAttempted) {
    // From here on every start throws, yet both commands answer true and each attempt is recorded.
    processes_->make_starts_throw();
    bhu_package({{"brindlehub-1.02.3.5.exe", "x"}});
    EXPECT_EQ(call("bh_upgrade"), "true");
    uefi_package("fw.bin", "firmware");
    EXPECT_EQ(call("uefi_upgrade"), "true");
    // fw.bin was renamed to fw.exe before its start was tried.
    EXPECT_EQ(started_programs(),
              (std::vector<fs::path>{data_ / "brindlehub-1.02.3.5.exe", data_ / "fw.exe"}));
}

TEST_F(UpgradeCommands, CompanionWalkTakesAFoldersContentsBeforeLaterEntries) {
    // There are two candidates. The one inside folder a is started, not the top-level b entry that
    // the archive lists first.
    bhu_package(
        {{"b-brindlehub-1.02.3.5.exe", "x"}, {"a/z-brindlehub-1.02.3.5.exe", installer_script()}});
    EXPECT_EQ(call("bh_upgrade"), "true");
    EXPECT_EQ(wait_for_start(), "started ");
    EXPECT_EQ(started_programs(), std::vector<fs::path>{data_ / "a/z-brindlehub-1.02.3.5.exe"});
}

TEST_F(UpgradeCommands, CompanionNeverStartsAFileThePackageDidNotBring) {
    // These files match the installer name but were not brought by the package. The first package
    // has no .exe, so the call answers false.
    write_file(data_ / "a-brindlehub-1.02.3.5.exe", "left from before");
    write_file(data_ / "BRINDLEHUB-1.02.3.5.exe", "left from before");
    bhu_package({{"brindlehub-1.02.3.5.txt", "x"}});
    EXPECT_EQ(call("bh_upgrade"), "false");
    bhu_package({{"brindlehub-1.02.3.5.exe", installer_script()}});
    EXPECT_EQ(call("bh_upgrade"), "true");
    EXPECT_EQ(wait_for_start(), "started ");
    EXPECT_EQ(started_programs(), std::vector<fs::path>{data_ / "brindlehub-1.02.3.5.exe"});
}

TEST_F(UpgradeCommands, CompanionNeverStartsAFolderNamedLikeTheInstaller) {
    // A folder entry carrying the installer's name is refused; only a regular file counts.
    bhu_package({{"brindlehub-1.02.3.5.exe/", ""}, {"brindlehub-1.02.3.5.exe/notes.txt", "x"}});
    EXPECT_EQ(call("bh_upgrade"), "false");
    EXPECT_TRUE(starts().empty());
}

TEST_F(UpgradeCommands, CompanionMatchesTheOfferedVersionAsWritten) {
    // "V2" does not find the lower-case "v2" entry: the version is not case-folded.
    bhu_package({{"brindlehub-v2.exe", "x"}}, "V2");
    EXPECT_EQ(call("bh_upgrade"), "false");
    // With an empty offered version, the v2 entry is still found and a.txt is passed over.
    bhu_package({{"a.txt", "x"}, {"brindlehub-v2.exe", installer_script()}}, "");
    EXPECT_EQ(call("bh_upgrade"), "true");
    EXPECT_EQ(wait_for_start(), "started ");
    EXPECT_EQ(started_programs(), std::vector<fs::path>{data_ / "brindlehub-v2.exe"});
}

TEST_F(UpgradeCommands, FirmwareNeedsElevationAndLeavesThePackageOtherwise) {
    use_elevation(false);
    uefi_package("fw.1.07.bin", "x");
    // Refused before any rename: the package keeps its name and nothing is started.
    EXPECT_EQ(call("uefi_upgrade"), "false");
    EXPECT_TRUE(fs::exists(data_ / "fw.1.07.bin"));
    EXPECT_FALSE(fs::exists(data_ / "fw.1.exe"));
    EXPECT_TRUE(starts().empty());
}

TEST_F(UpgradeCommands, FirmwareRefusesWithoutTheCheckedPackage) {
    EXPECT_EQ(call("uefi_upgrade"), "false");
    cache_uefi("N.1.07ABC06", "/files/fw.bin", sha256_hex("x"));
    EXPECT_EQ(call("uefi_upgrade"), "false");  // missing
    write_file(data_ / "fw.bin", "tampered");
    EXPECT_EQ(call("uefi_upgrade"), "false");  // digest differs
    // The refused package is left in place.
    EXPECT_TRUE(fs::exists(data_ / "fw.bin"));
    EXPECT_TRUE(starts().empty());
}

TEST_F(UpgradeCommands, FirmwareGetsItsInstallerNameAndStartsQuietly) {
    // Each package name is paired with the installer name expected after the rename, for example
    // fw.1.07.bin to fw.1.exe.
    const std::pair<std::string, std::string> names[] = {
        {"setup.bin", "setup.exe"},    {"setup.exe", "setup.exe"},  {"setup", "setup.exe"},
        {"setup.tar.gz", "setup.exe"}, {"fw.1.07.bin", "fw.1.exe"}, {".bin", ".bin.exe"},
    };
    for (const auto& [package, installer] : names) {
        fs::remove_all(data_);
        fs::create_directories(data_);
        // The bytes differ for each name, so each record's checksum matches only its own package.
        uefi_package(package, "firmware " + package);
        EXPECT_EQ(call("uefi_upgrade"), "true") << package;
        EXPECT_TRUE(fs::exists(data_ / installer)) << package;
        // Where the name is already the installer name, the file stays under that name.
        if (package != installer) {
            EXPECT_FALSE(fs::exists(data_ / package)) << package;
        }
        ASSERT_FALSE(starts().empty());
        EXPECT_EQ(starts().back().program, data_ / installer);
        EXPECT_EQ(starts().back().args, std::vector<std::string>{"/q"});
    }
}

TEST_F(UpgradeCommands, FirmwareReplacesAnOlderInstallerAndRunsOnce) {
    write_file(data_ / "fw.1.exe", "older");
    const std::string script = installer_script();
    uefi_package("fw.1.07.bin", script);
    EXPECT_EQ(call("uefi_upgrade"), "true");
    EXPECT_EQ(wait_for_start(), "started /q");
    // The older fw.1.exe was replaced by the renamed package.
    EXPECT_EQ(read_all(data_ / "fw.1.exe"), script);
    // Nothing of the package's name is left for a second call.
    EXPECT_EQ(call("uefi_upgrade"), "false");
    // The second call started nothing, so only one attempt is recorded.
    EXPECT_EQ(starts().size(), 1u);
}

}  // namespace
}  // namespace telvo
