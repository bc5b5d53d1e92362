/*
 * Tests unzip_package against archives built in memory by the ZIP builder, each test in the
 * fixture's fresh temporary folder with the package at tmp/pkg.zip and the data folder at
 * tmp/data. The checks cover round trips for the four accepted methods with and without ZIP64,
 * names that would leave the data folder, links and FIFOs planted on an entry's way, the path
 * length limit, CRC and size mismatches, a full disk, close-on-exec of the package, and entries
 * that would overwrite the package. Each failure case checks the same rule: earlier entries stay
 * in `written`, the failing entry leaves no file and later entries are never reached. Tests that
 * need a tmpfs mount or fanotify skip only when tests_may_skip() allows it and fail otherwise.
 */
#include "telvo/src/download/unzip_package.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/fanotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstring>
#include <fstream>
#include <functional>
#include <future>
#include <sstream>

#include "common/unique_fd.h"
#include "telvo/src/download/testing/small_disk.h"
#include "telvo/src/download/testing/temp_dir.h"
#include "telvo/src/download/testing/zip_builder.h"
#include "tests/fixtures/may_skip.h"
#include "tests/fixtures/time_limits.h"

namespace telvo {
namespace {

namespace fs = std::filesystem;
using testing::ZipEntrySpec;

// A few small entries take milliseconds under any sanitizer on a busy machine; the limit only
// ends an unpacking that would otherwise never end.
constexpr auto kUnpackLimit = telvo::testing::kHangLimit;

// Reads in binary mode so that bytes compare exactly, NULs and non-ASCII names included.
std::string read_file(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

class UnzipPackage : public ::testing::Test {
  protected:
    // Writes the archive as the package and unpacks it into the data folder.
    UnzipResult unzip(const std::vector<ZipEntrySpec>& entries, bool zip64 = false) {
        // The temporary stream is flushed and closed at the end of this statement, so the archive
        // is complete on disk before unzip_package opens it.
        std::ofstream(package, std::ios::binary) << testing::build_zip(entries, zip64);
        return unzip_package(package, data);
    }
    // Builds the full paths in the order given, to compare with UnzipResult::written, which lists
    // files in writing order.
    std::vector<fs::path> in_data(std::initializer_list<const char*> names) {
        std::vector<fs::path> paths;
        for (const char* name : names) paths.push_back(data / name);
        return paths;
    }
    // Everything below the temporary folder except the package: nothing may land outside data.
    std::vector<std::string> outside_data() {
        std::vector<std::string> found;
        for (const auto& entry : fs::recursive_directory_iterator(tmp.path())) {
            const fs::path& p = entry.path();
            if (p == package || p == data) continue;
            // The trailing "/" keeps a sibling such as "data2" from counting as inside the data
            // folder.
            if (p.string().starts_with(data.string() + "/")) continue;
            found.push_back(p.string());
        }
        return found;
    }

    // Unpacks on another thread, so that an unpacking blocked for ever on a FIFO at `blocker`
    // fails the test instead of hanging it: after the limit a reader lets the blocked open go on.
    UnzipResult unzip_within_limit(const fs::path& blocker) {
        // The lambda captures `this` by reference; the fixture outlives the call because every
        // return path waits on the future.
        std::future<UnzipResult> running =
            std::async(std::launch::async, [&] { return unzip_package(package, data); });
        if (running.wait_for(kUnpackLimit) == std::future_status::ready) return running.get();
        ADD_FAILURE() << "the unpacking still runs after "
                      << std::chrono::duration_cast<std::chrono::seconds>(kUnpackLimit).count()
                      << " s";
        // A non-blocking open for reading returns at once on a FIFO, and a reader being present
        // lets the writer's blocked open finish; the reader stays open until `running.get()` has
        // returned.
        const UniqueFd reader(::open(blocker.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
        return running.get();
    }

    // Declared before `package` and `data`, whose initializers use it; members are initialized in
    // declaration order.
    testing::TempDir tmp;
    fs::path package = tmp / "pkg.zip";
    fs::path data = tmp / "data";
};

TEST_F(UnzipPackage, EveryMethodRoundTrips) {
    std::string big(200'000, '\0');
    // Varied bytes, so every method has real work to do and a byte that lands in the wrong place
    // shows up in the comparison.
    for (std::size_t i = 0; i < big.size(); ++i) big[i] = static_cast<char>((i * 7919) % 97);
    for (const std::uint16_t method : {0, 8, 12, 93}) {
        for (const bool zip64 : {false, true}) {
            // A folder of its own for each method and ZIP64 pairing, so that no run can pass on
            // files left behind by an earlier one.
            testing::TempDir fresh;
            const fs::path folder = fresh / "data";
            const fs::path archive = fresh / "a.zip";
            std::ofstream(archive, std::ios::binary) << testing::build_zip(
                {{.name = "setup/brindlehub.exe", .data = big, .method = method, .zip64 = zip64},
                 {.name = "empty.txt", .data = "", .method = method, .zip64 = zip64}},
                zip64);
            const UnzipResult result = unzip_package(archive, folder);
            EXPECT_TRUE(result.ok) << method << " zip64=" << zip64;
            EXPECT_EQ(result.written, (std::vector<fs::path>{folder / "setup/brindlehub.exe",
                                                             folder / "empty.txt"}));
            EXPECT_EQ(read_file(folder / "setup/brindlehub.exe"), big) << method;
            EXPECT_EQ(read_file(folder / "empty.txt"), "") << method;
        }
    }
}

TEST_F(UnzipPackage, FolderEntriesAndMissingParents) {
    const UnzipResult with_folder =
        unzip({{.name = "setup/"}, {.name = "setup/a.exe", .data = "A", .method = 8}});
    EXPECT_TRUE(with_folder.ok);
    EXPECT_EQ(with_folder.written, in_data({"setup/a.exe"}));

    // No folder entries here: the parents x and x/y must still be created.
    const UnzipResult without = unzip({{.name = "x/y/z.bin", .data = "Z"}});
    EXPECT_TRUE(without.ok);
    EXPECT_EQ(read_file(data / "x/y/z.bin"), "Z");
}

TEST_F(UnzipPackage, NamesThatWouldLeaveTheDataFolderStopTheUnpacking) {
    // Forward and backward slashes, rooted names and drive prefixes: each must be refused, with
    // only first.txt written before it.
    for (const char* name : {"../evil", "..\\evil", "a/../../evil", "a\\..\\..\\evil", "/tmp/evil",
                             "\\evil", "C:evil", "c:\\evil"}) {
        const UnzipResult result =
            unzip({{.name = "first.txt", .data = "1"}, {.name = name, .data = "E"}});
        EXPECT_FALSE(result.ok) << name;
        EXPECT_EQ(result.written, in_data({"first.txt"})) << name;
    }
    EXPECT_EQ(outside_data(), std::vector<std::string>{});
}

// Something planted in the data folder on an entry's way: the unpacking stops at that entry, at
// once, and writes nothing through it.
TEST_F(UnzipPackage, WhatStandsAtAnEntrysPathStopsTheUnpackingAtOnce) {
    const fs::path outside = tmp / "outside";
    // The link target is relative to the link's own folder, so following it reaches tmp/outside
    // and anything written through it would show up there.
    const auto link_outside = [&](const fs::path& link) {
        fs::create_directories(link.parent_path());
        fs::create_directory_symlink(fs::relative(outside, link.parent_path()), link);
    };
    struct Case {
        const char* entry;
        std::function<void()> plant;
    };
    // A FIFO at the entry's own path, whose open for writing would block with no reader, and links
    // placed at several depths on the way to a file entry or to a folder entry.
    const Case cases[] = {
        {"pipe.bin", [&] { ASSERT_EQ(::mkfifo((data / "pipe.bin").c_str(), 0600), 0); }},
        {"sub/evil", [&] { link_outside(data / "sub"); }},
        {"a/sub/evil", [&] { link_outside(data / "a/sub"); }},
        {"sub/inner/", [&] { link_outside(data / "sub"); }},
    };
    for (const Case& c : cases) {
        // Each case starts from an empty data folder and an empty outside folder, so the planted
        // object is the only thing on the entry's way.
        fs::remove_all(data);
        fs::remove_all(outside);
        fs::create_directories(data);
        fs::create_directory(outside);
        c.plant();
        std::ofstream(package, std::ios::binary) << testing::build_zip(
            {{.name = "first.txt", .data = "1"},
             {.name = c.entry, .data = std::string_view(c.entry).ends_with('/') ? "" : "E"},
             {.name = "after.txt", .data = "never"}});
        // If the FIFO case hangs, the reader that unzip_within_limit opens at this path releases
        // it and the test fails instead of blocking.
        const UnzipResult result = unzip_within_limit(data / c.entry);
        EXPECT_FALSE(result.ok) << c.entry;
        EXPECT_EQ(result.written, in_data({"first.txt"})) << c.entry;
        EXPECT_FALSE(fs::exists(data / "after.txt")) << c.entry;
        EXPECT_TRUE(fs::is_empty(outside)) << c.entry;
    }
}

// A name of folders of up to 200 bytes each that makes the entry's path in the data folder
// exactly `length` bytes long.
std::string name_for_path_length(const fs::path& data, std::size_t length, bool folder) {
    std::size_t left = length - data.native().size() - 1;  // after "<data>/"
    std::string name;
    // Example: with 4000 bytes left, each pass takes 199 "d"s and a "/", so left drops by 200
    // until it is 200 or less; the final part takes what remains.
    while (left > 200) {
        // The `left - 2` keeps at least one byte for the last component. With 201 left, the part
        // is 199 bytes and 1 byte remains for the file name.
        const std::size_t part = std::min<std::size_t>(199, left - 2);
        name += std::string(part, 'd') + "/";
        left -= part + 1;
    }
    name += std::string(left, folder ? 'd' : 'f');
    return folder ? name + "/" : name;
}

// What unpacks must be nameable by path afterwards: the installer search and the installer name
// it so, and the system names nothing of PATH_MAX bytes or more.
TEST_F(UnzipPackage, AnEntryBeyondThePathLimitFails) {
    fs::create_directories(data);
    struct Case {
        std::string name;
        bool ok;
    };
    // One byte under PATH_MAX must unpack and PATH_MAX itself must fail. A folder name carries a
    // trailing "/", so its path without that slash has the same length as the file's path.
    const Case cases[] = {
        {name_for_path_length(data, PATH_MAX - 1, false), true},
        {name_for_path_length(data, PATH_MAX - 1, true), true},
        {name_for_path_length(data, PATH_MAX, false), false},
        {name_for_path_length(data, PATH_MAX, true), false},
        {[] {
             std::string deep;
             // 3000 one-letter folders make a 6001-byte name, far past the limit however short the
             // data folder is.
             for (int i = 0; i < 3000; ++i) deep += "a/";
             return deep + "f";
         }(),
         false},
    };
    for (const auto& c : cases) {
        const std::string what = std::to_string(c.name.size()) + "-byte name";
        // Removed before every case so the next case does not meet folders built by the previous
        // one.
        fs::remove_all(data);
        const UnzipResult result =
            unzip({{.name = "first.txt", .data = "1"},
                   {.name = c.name, .data = c.name.ends_with('/') ? "" : "E"},
                   {.name = "after.txt", .data = "2"}});
        EXPECT_EQ(result.ok, c.ok) << what;
        // Cases that pass need only succeed; the remaining checks are for cases that fail.
        if (c.ok) continue;
        EXPECT_EQ(result.written, in_data({"first.txt"})) << what;
        EXPECT_FALSE(fs::exists(data / "after.txt")) << what;
    }
}

TEST_F(UnzipPackage, OneClimbBackStaysInside) {
    const UnzipResult result = unzip({{.name = "a/../inside.txt", .data = "I"}});
    EXPECT_TRUE(result.ok);
    EXPECT_EQ(read_file(data / "inside.txt"), "I");
    const UnzipResult backslash = unzip({{.name = "a\\..\\inside2.txt", .data = "J"}});
    EXPECT_TRUE(backslash.ok);
    EXPECT_EQ(read_file(data / "inside2.txt"), "J");
}

TEST_F(UnzipPackage, ABackslashEndingIsNoFolder) {
    // "setup\" is refused by entry_target, so nothing is written, not even a folder.
    const UnzipResult result = unzip({{.name = "setup\\"}});
    EXPECT_FALSE(result.ok);
    EXPECT_TRUE(result.written.empty());
}

TEST_F(UnzipPackage, ACrcMismatchRemovesOnlyThatEntrysFile) {
    // The same wrong declared CRC under each method, so the check runs after every decoder, not
    // only for stored data.
    for (const std::uint16_t method : {0, 8, 12, 93}) {
        fs::remove_all(data);
        const UnzipResult result =
            unzip({{.name = "first.txt", .data = "fine"},
                   {.name = "bad.bin", .data = "payload", .method = method, .crc = 1234}});
        EXPECT_FALSE(result.ok) << method;
        EXPECT_EQ(result.written, in_data({"first.txt"})) << method;
        EXPECT_EQ(read_file(data / "first.txt"), "fine") << method;
        EXPECT_FALSE(fs::exists(data / "bad.bin")) << method;
    }
}

TEST_F(UnzipPackage, AnEntryThatDoesNotFitLeavesNoHalfFile) {
    // A tmpfs smaller than the entry, so the write fails with a full disk while the declared sizes
    // are true.
    testing::SmallDisk disk(tmp / "disk");
    if (!disk.mounted()) {
        // Skipping is allowed only where tests_may_skip() says so; elsewhere a missing mount fails
        // the test.
        ASSERT_TRUE(telvo::testing::tests_may_skip()) << "cannot mount a tmpfs: " << disk.error();
        GTEST_SKIP() << "cannot mount a tmpfs: " << disk.error();
    }
    const fs::path folder = tmp / "disk/data";
    // Honestly declared, only larger than the disk.
    const std::string big(2 * 1024 * 1024, 'b');
    // The package lies in tmp, outside the small disk, so only the unpacked files compete for its
    // space.
    for (const std::uint16_t method : {0, 8, 12, 93}) {
        std::ofstream(package, std::ios::binary)
            << testing::build_zip({{.name = "first.txt", .data = "fine"},
                                   {.name = "bomb.bin", .data = big, .method = method},
                                   {.name = "after.txt", .data = "never"}});
        const UnzipResult result = unzip_package(package, folder);
        EXPECT_FALSE(result.ok) << method;
        // first.txt fits and stays; bomb.bin must leave no partial file behind, and after.txt must
        // never be reached.
        EXPECT_EQ(result.written, std::vector<fs::path>{folder / "first.txt"}) << method;
        EXPECT_EQ(read_file(folder / "first.txt"), "fine") << method;
        EXPECT_FALSE(fs::exists(folder / "bomb.bin")) << method;
        EXPECT_FALSE(fs::exists(folder / "after.txt")) << method;
    }
}

// The descriptors of this process open on `file`, each with whether exec closes it. Read from
// /proc, so that the descriptors of another thread are not touched.
std::vector<bool> closed_on_exec(const fs::path& file) {
    std::vector<bool> found;
    for (const auto& entry : fs::directory_iterator("/proc/self/fd")) {
        std::error_code ec;
        // The error code makes links that cannot be read count as not matching; /proc shows each
        // descriptor's target as an absolute resolved path.
        if (fs::read_symlink(entry.path(), ec) != file) continue;
        std::ifstream info("/proc/self/fdinfo/" + entry.path().filename().string());
        std::string key;
        unsigned long flags = 0;
        while (info >> key && key != "flags:") info.ignore(256, '\n');
        // /proc prints the open flags in octal, so O_CLOEXEC is tested against the parsed bits.
        info >> std::oct >> flags;
        found.push_back((flags & O_CLOEXEC) != 0);
    }
    return found;
}

// An installer or command started while a package unpacks must not inherit the package. The
// unpacking is held in the open of its entry's file (a permission event) while the test looks at
// every descriptor of the process that stands for the package.
TEST_F(UnzipPackage, ThePackageIsNotHandedToProgramsStartedMeanwhile) {
    fs::create_directories(data);
    std::ofstream(package, std::ios::binary)
        << testing::build_zip({{.name = "setup.exe", .data = "installer"}});
    // Made canonical so it compares equal to the resolved targets that /proc/self/fd reports.
    const fs::path package_file = fs::canonical(package);
    // Declared first, so dropped last: the watch goes first and lets every open held go on.
    std::future<UnzipResult> running;
    // Content-class fanotify, which permission events need; this fails without the needed
    // privilege or kernel support, and the test then may only skip.
    UniqueFd watch(::fanotify_init(FAN_CLASS_CONTENT | FAN_CLOEXEC, O_RDONLY | O_CLOEXEC));
    if (!watch) {
        const std::string why =
            std::string("no fanotify permission events: ") + std::strerror(errno);
        ASSERT_TRUE(telvo::testing::tests_may_skip()) << why;
        GTEST_SKIP() << why;
    }
    // FAN_EVENT_ON_CHILD with FAN_OPEN_PERM makes every open of a file directly inside the data
    // folder wait for this test's answer.
    ASSERT_EQ(::fanotify_mark(watch.get(), FAN_MARK_ADD, FAN_OPEN_PERM | FAN_EVENT_ON_CHILD,
                              AT_FDCWD, data.c_str()),
              0)
        << std::strerror(errno);

    running = std::async(std::launch::async, [&] { return unzip_package(package, data); });
    pollfd ready{watch.get(), POLLIN, 0};
    const auto limit_ms = std::chrono::duration_cast<std::chrono::milliseconds>(kUnpackLimit);
    // The first event is the unpacking opening setup.exe; from here on that thread is blocked
    // inside the open until the answer below.
    ASSERT_EQ(::poll(&ready, 1, static_cast<int>(limit_ms.count())), 1) << "no entry was opened";
    fanotify_event_metadata event{};
    ASSERT_EQ(::read(watch.get(), &event, sizeof event), static_cast<ssize_t>(sizeof event));
    // Taken while the unpacking is held in the open, when the package must still be open for
    // reading the entry.
    const std::vector<bool> seen = closed_on_exec(package_file);
    // FAN_ALLOW on the event's descriptor lets the blocked open go on; the event's own descriptor
    // is then closed.
    const fanotify_response allow{event.fd, FAN_ALLOW};
    ASSERT_EQ(::write(watch.get(), &allow, sizeof allow), static_cast<ssize_t>(sizeof allow));
    ::close(event.fd);
    watch.reset();  // the test's own reads below must not wait for an answer

    EXPECT_TRUE(running.get().ok);
    EXPECT_EQ(read_file(data / "setup.exe"), "installer");
    // An empty list would mean no descriptor of the package was seen, and the close-on-exec check
    // would prove nothing.
    ASSERT_FALSE(seen.empty()) << "the package was not open while its entry was written";
    EXPECT_EQ(std::count(seen.begin(), seen.end(), false), 0)
        << "of " << seen.size() << " descriptors of the package, some survive an exec";
}

TEST_F(UnzipPackage, AnEntryNeverOverwritesThePackage) {
    // The companion package is unpacked into the folder it lies in.
    const fs::path inside = data / "pkg.zip";
    // Three ways to name the package from inside the data folder: its own name, a name that climbs
    // back to it, and a hard link to the same inode, so only a device and inode check refuses all
    // three.
    for (const char* name : {"pkg.zip", "sub/../pkg.zip", "alias.zip"}) {
        fs::remove_all(data);
        fs::create_directories(data);
        const std::string bytes = testing::build_zip({{.name = "first.txt", .data = "1"},
                                                      {.name = name, .data = "overwritten"},
                                                      {.name = "after.txt", .data = "never"}});
        // The package lies in the data folder itself, so an entry path can reach it.
        std::ofstream(inside, std::ios::binary) << bytes;
        // Another name of the same file.
        fs::create_hard_link(inside, data / "alias.zip");
        // After it fails, the package bytes must be unchanged and the entry after the refused one
        // must not exist.
        const UnzipResult result = unzip_package(inside, data);
        EXPECT_FALSE(result.ok) << name;
        EXPECT_EQ(result.written, in_data({"first.txt"})) << name;
        EXPECT_EQ(read_file(inside), bytes) << name;
        EXPECT_FALSE(fs::exists(data / "after.txt")) << name;
    }
}

TEST_F(UnzipPackage, RefusedEntriesKeepTheEarlierOnes) {
    // An encrypted flag bit, a method outside the four accepted, a damaged local header signature,
    // and a name with an embedded NUL; the name is built with an explicit length of 8 so the NUL
    // is kept.
    const ZipEntrySpec refused[] = {
        {.name = "enc.bin", .data = "x", .flags = 1},
        {.name = "lzma.bin", .data = "x", .method = 14},
        {.name = "sig.bin", .data = "x", .bad_local_signature = true},
        {.name = std::string("nul\0.exe", 8), .data = "x"},
    };
    for (const auto& entry : refused) {
        fs::remove_all(data);
        const UnzipResult result = unzip(
            {{.name = "ok.txt", .data = "fine"}, entry, {.name = "after.txt", .data = "never"}});
        EXPECT_FALSE(result.ok) << entry.name;
        EXPECT_EQ(result.written, in_data({"ok.txt"})) << entry.name;
        EXPECT_EQ(read_file(data / "ok.txt"), "fine");
        EXPECT_FALSE(fs::exists(data / "after.txt"));
    }
}

TEST_F(UnzipPackage, NamesAreDecodedAsTheirFlagSays) {
    // The first name has no UTF-8 flag and is read as CP437; the second sets flag bit 11 and is
    // taken as UTF-8. Both must come out as the UTF-8 file names checked below.
    const UnzipResult result =
        unzip({{.name = "\x81"
                        "ber.txt",
                .data = "cp437"},
               {.name = "gr\xc3\xbc\xc3\x9f.txt", .data = "utf8", .flags = 1 << 11}});
    EXPECT_TRUE(result.ok);
    EXPECT_EQ(read_file(data / "\xc3\xbc"
                               "ber.txt"),
              "cp437");
    EXPECT_EQ(read_file(data / "gr\xc3\xbc\xc3\x9f.txt"), "utf8");
}

TEST_F(UnzipPackage, AnEmptyArchiveSucceeds) {
    // An archive with zero entries is a success that writes nothing.
    const UnzipResult result = unzip({});
    EXPECT_TRUE(result.ok);
    EXPECT_TRUE(result.written.empty());
}

TEST_F(UnzipPackage, WhatIsNoArchiveWritesNothing) {
    // A missing file, a folder, plain text and a 2-byte file shorter than any end record; none may
    // create the data folder.
    EXPECT_FALSE(unzip_package(tmp / "missing.zip", data).ok);
    fs::create_directory(tmp / "folder.zip");
    EXPECT_FALSE(unzip_package(tmp / "folder.zip", data).ok);
    std::ofstream(package) << "just some text, no archive at all";
    EXPECT_FALSE(unzip_package(package, data).ok);
    std::ofstream(package) << "PK";
    EXPECT_FALSE(unzip_package(package, data).ok);
    EXPECT_FALSE(fs::exists(data));
}

TEST_F(UnzipPackage, ACutArchiveFails) {
    std::string bytes = testing::build_zip({{.name = "a.txt", .data = "aaaa"}});
    // Dropping the last 30 bytes cuts into the archive's tail, which must fail rather than unpack
    // part of it.
    bytes.resize(bytes.size() - 30);
    std::ofstream(package, std::ios::binary) << bytes;
    EXPECT_FALSE(unzip_package(package, data).ok);
}

TEST_F(UnzipPackage, ASecondUnpackingReplacesFiles) {
    ASSERT_TRUE(unzip({{.name = "a.txt", .data = "long old content"}}).ok);
    // The shorter second content must fully replace the longer first one, leaving no old tail
    // behind.
    ASSERT_TRUE(unzip({{.name = "a.txt", .data = "new"}}).ok);
    EXPECT_EQ(read_file(data / "a.txt"), "new");
}

TEST_F(UnzipPackage, AnEntryLongerThanAnnouncedIsRefused) {
    // A zstd frame that holds more than the header claims: the size check stops it.
    std::ofstream out(package, std::ios::binary);
    testing::ZipBuilder builder;
    const std::string data_text(100'000, 'z');
    // The Zstandard frame holds 100,000 bytes while the entry declares far fewer, so the size
    // check must stop decoding and remove the file.
    builder.add_raw({.name = "bomb.bin", .method = 93}, testing::compress_for_zip(93, data_text), 0,
                    10);
    builder.finish();
    out << builder.bytes();
    // Closed before unpacking, so that every byte is on disk when unzip_package reads it.
    out.close();
    const UnzipResult result = unzip_package(package, data);
    EXPECT_FALSE(result.ok);
    EXPECT_FALSE(fs::exists(data / "bomb.bin"));
}

}  // namespace
}  // namespace telvo
