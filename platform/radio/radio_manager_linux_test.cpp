#include <fcntl.h>
#include <sys/file.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "common/unique_fd.h"
#include "platform/radio/file_lock.h"
#include "platform/radio/owner_only_file.h"
#include "platform/radio/radio_manager.h"
#include "platform/radio/radio_record.h"
#include "platform/radio/rfkill_state.h"
#include "tests/fixtures/may_skip.h"
#include "tests/fixtures/time_limits.h"

namespace telvo::radio {
namespace {

namespace fs = std::filesystem;

TEST(ParseSoftBlocked, AcceptsTheKernelsTwoValuesOnly) {
    EXPECT_EQ(parse_soft_blocked("1\n"), true);
    EXPECT_EQ(parse_soft_blocked("0\n"), false);
    EXPECT_EQ(parse_soft_blocked("1"), true);
    for (std::string_view bad : {"", "\n", "2\n", "01\n", "1\n\n", " 1"}) {
        EXPECT_FALSE(parse_soft_blocked(bad)) << bad;
    }
}

TEST(RadioRecord, ReadsBackWhatItWrites) {
    const std::vector<RecordedRadio> radios{
        {{0, "wlan", "phy0"}, false}, {{7, "bluetooth", "hci0"}, true}, {{9, "", "a name"}, true}};
    const auto back = parse_radio_record(format_radio_record(radios));
    ASSERT_TRUE(back);
    ASSERT_EQ(back->size(), radios.size());
    for (std::size_t i = 0; i < radios.size(); ++i) {
        EXPECT_EQ((*back)[i].radio, radios[i].radio);
        EXPECT_EQ((*back)[i].soft_blocked, radios[i].soft_blocked);
    }
}

TEST(RadioRecord, LeavesOutARadioItCannotWrite) {
    const auto back = parse_radio_record(format_radio_record(
        {{{0, "wl an", "phy0"}, false}, {{1, "wlan", "phy\n1"}, false}, {{2, "wlan", "p"}, true}}));
    ASSERT_TRUE(back);
    ASSERT_EQ(back->size(), 1u);
    EXPECT_EQ((*back)[0].radio.index, 2u);
}

TEST(RadioRecord, AnythingElseIsNoRecord) {
    const std::string header = "rfkill soft states 1\n";
    for (const std::string& bad : std::vector<std::string>{
             "", "garbage\n", "rfkill soft states 2\n", header + "0 0 wlan phy0",
             header + "0 2 wlan phy0\n", header + "x 0 wlan phy0\n", header + "-1 0 wlan phy0\n",
             header + " 0 wlan phy0\n", header + "0 0 wlan\n",
             header + "0 0 wlan phy0\n0 1 bluetooth hci0\n",
             header + "99999999999999999999999 0 wlan phy0\n"}) {
        EXPECT_FALSE(parse_radio_record(bad)) << bad;
    }
    EXPECT_TRUE(parse_radio_record(header));
}

class RfkillTest : public ::testing::Test {
  protected:
    void SetUp() override {
        root_ = fs::temp_directory_path() /
                ("rfkill_test_" + std::to_string(::getpid()) + "_" +
                 ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(root_);
        fs::create_directories(class_dir());
        record_ = root_ / "run/radios";
        fs::create_directories(record_.parent_path());
    }
    void TearDown() override { fs::remove_all(root_); }

    fs::path class_dir() const { return root_ / "class/rfkill"; }
    void radio(const std::string& name, const std::string& soft, const std::string& type = {},
               const std::string& kernel_name = {}) {
        fs::create_directories(class_dir() / name);
        std::ofstream(class_dir() / name / "soft") << soft;
        if (!type.empty()) std::ofstream(class_dir() / name / "type") << type << "\n";
        if (!kernel_name.empty()) std::ofstream(class_dir() / name / "name") << kernel_name << "\n";
    }
    std::string soft(const std::string& name) const {
        std::ifstream in(class_dir() / name / "soft");
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    // The names in the record's folder: the record and its lock, and nothing left behind.
    std::set<std::string> beside_record() const {
        std::set<std::string> names;
        for (const auto& entry : fs::directory_iterator(record_.parent_path())) {
            names.insert(entry.path().filename().string());
        }
        return names;
    }
    fs::path lock() const { return record_.string() + ".lock"; }
    std::unique_ptr<RadioManager> manager() {
        auto m = create_system_radio_manager(SystemPaths{root_, root_ / "proc"}, record_);
        EXPECT_TRUE(m);
        return std::move(*m);
    }

    fs::path root_;
    fs::path record_;
};

TEST_F(RfkillTest, CreationFailsWithoutTheRfkillClass) {
    fs::remove_all(class_dir());
    EXPECT_FALSE(create_system_radio_manager(SystemPaths{root_, root_ / "proc"}));
}

TEST_F(RfkillTest, RadiosAreOnWhileAnyDeviceIsNotSoftBlocked) {
    struct Case {
        std::map<std::string, std::string> devices;
        bool on;
    };
    const Case cases[] = {
        {{{"rfkill0", "1\n"}, {"rfkill1", "0\n"}}, true},
        {{{"rfkill0", "0\n"}}, true},
        {{{"rfkill0", "1\n"}, {"rfkill3", "1\n"}}, false},
        {{}, false},
        {{{"rfkill0", "1\n"}, {"rfkill1", "garbage"}}, false},
        {{{"rfkill0", "1\n"}, {"other", "0\n"}, {"rfkillx", "0\n"}}, false},
    };
    for (const auto& c : cases) {
        fs::remove_all(class_dir());
        fs::create_directories(class_dir());
        for (const auto& [name, value] : c.devices) radio(name, value);
        auto state = manager()->get_system_radio_state();
        ASSERT_TRUE(state);
        EXPECT_EQ(*state, c.on) << ::testing::PrintToString(c.devices);
    }
}

TEST_F(RfkillTest, ReadFailsWhenNoDeviceCanBeRead) {
    radio("rfkill0", "x");
    EXPECT_FALSE(manager()->get_system_radio_state());
}

TEST_F(RfkillTest, SettingWritesEveryDevice) {
    radio("rfkill0", "0\n");
    radio("rfkill1", "1\n");
    radio("rfkill12", "0\n");
    auto m = manager();
    ASSERT_TRUE(m->set_system_radio_state(false));
    for (const char* name : {"rfkill0", "rfkill1", "rfkill12"}) EXPECT_EQ(soft(name), "1");
    EXPECT_EQ(*m->get_system_radio_state(), false);
    // On again, each device is as turning them off found it.
    ASSERT_TRUE(m->set_system_radio_state(true));
    EXPECT_EQ(soft("rfkill0") + soft("rfkill1") + soft("rfkill12"), "010");
    EXPECT_EQ(*m->get_system_radio_state(), true);
}

// Wi-Fi on and Bluetooth off (and WWAN off, where a case says so) when the radios go off; then
// something happens; then they come on.
TEST_F(RfkillTest, TurningTheRadiosOnBringsBackWhatTurningThemOffFound) {
    struct Case {
        const char* meanwhile;
        std::function<void(RadioManager&)> happen;
        std::map<std::string, std::string> on;  // every radio's `soft` afterwards
        bool needs_root = false;                // to give the record to another user
        bool wwan = false;                      // a third radio, off from the start
    };
    const auto write_record = [this](const std::string& text) {
        ASSERT_TRUE(replace_owner_only_file(record_, text));
    };
    const Case cases[] = {
        {"nothing", [](RadioManager&) {}, {{"rfkill0", "0"}, {"rfkill1", "1"}}},
        {"the radios turned off once more",
         [](RadioManager& m) { EXPECT_TRUE(m.set_system_radio_state(false)); },
         {{"rfkill0", "0"}, {"rfkill1", "1"}}},
        {"Bluetooth was turned on by hand and the radios went off again",
         [this](RadioManager& m) {
             std::ofstream(class_dir() / "rfkill1/soft") << "0\n";
             EXPECT_TRUE(m.set_system_radio_state(false));
         },
         {{"rfkill0", "0"}, {"rfkill1", "1"}}},
        {"airplane mode was ended by hand and the radios went off again",
         [this](RadioManager& m) {
             std::ofstream(class_dir() / "rfkill0/soft") << "0\n";
             std::ofstream(class_dir() / "rfkill1/soft") << "0\n";
             EXPECT_TRUE(m.set_system_radio_state(false));
         },
         {{"rfkill0", "0"}, {"rfkill1", "0"}}},
        {"airplane mode was ended by hand with WWAN left off and the radios went off again",
         [this](RadioManager& m) {
             std::ofstream(class_dir() / "rfkill0/soft") << "0\n";
             std::ofstream(class_dir() / "rfkill1/soft") << "0\n";
             EXPECT_TRUE(m.set_system_radio_state(false));
         },
         {{"rfkill0", "0"}, {"rfkill1", "0"}, {"rfkill2", "1"}},
         false,
         true},
        {"a reboot cleared the record",
         [this](RadioManager&) { fs::remove(record_); },
         {{"rfkill0", "0"}, {"rfkill1", "0"}}},
        {"the record was damaged",
         [&](RadioManager&) { write_record("rfkill soft states 1\n0"); },
         {{"rfkill0", "0"}, {"rfkill1", "0"}}},
        {"others may read the record",
         [this](RadioManager&) {
             fs::permissions(record_, fs::perms::group_read, fs::perm_options::add);
         },
         {{"rfkill0", "0"}, {"rfkill1", "0"}}},
        {"the record belongs to another user",
         [this](RadioManager&) { ASSERT_EQ(::chown(record_.c_str(), 65534, 65534), 0); },
         {{"rfkill0", "0"}, {"rfkill1", "0"}},
         true},
        {"the record has a second name",
         [this](RadioManager&) { fs::create_hard_link(record_, root_ / "second name"); },
         {{"rfkill0", "0"}, {"rfkill1", "0"}}},
        {"the record is a link to a record",
         [this](RadioManager&) {
             fs::rename(record_, root_ / "elsewhere");
             fs::create_symlink(root_ / "elsewhere", record_);
         },
         {{"rfkill0", "0"}, {"rfkill1", "0"}}},
        {"Bluetooth came back under another number",
         [this](RadioManager&) {
             fs::remove_all(class_dir() / "rfkill1");
             radio("rfkill2", "1\n", "bluetooth", "hci0");
         },
         {{"rfkill0", "0"}, {"rfkill2", "0"}}},
        {"another radio took Bluetooth's number",
         [this](RadioManager&) {
             fs::remove_all(class_dir() / "rfkill1");
             radio("rfkill1", "1\n", "wlan", "phy1");
         },
         {{"rfkill0", "0"}, {"rfkill1", "0"}}},
        {"a new radio came",
         [this](RadioManager&) { radio("rfkill5", "1\n", "wwan", "wwan0"); },
         {{"rfkill0", "0"}, {"rfkill1", "1"}, {"rfkill5", "0"}}},
        {"a new radio came and the radios went off again",
         [this](RadioManager& m) {
             radio("rfkill5", "1\n", "wwan", "wwan0");
             EXPECT_TRUE(m.set_system_radio_state(false));
         },
         {{"rfkill0", "0"}, {"rfkill1", "1"}, {"rfkill5", "1"}}},
        {"another radio took Bluetooth's number and the radios went off again",
         [this](RadioManager& m) {
             fs::remove_all(class_dir() / "rfkill1");
             radio("rfkill1", "1\n", "wlan", "phy1");
             EXPECT_TRUE(m.set_system_radio_state(false));
         },
         {{"rfkill0", "0"}, {"rfkill1", "1"}}},
        {"the only radio that was on went away",
         [this](RadioManager&) { fs::remove_all(class_dir() / "rfkill0"); },
         {{"rfkill1", "0"}}},
    };
    bool skipped = false;
    for (const Case& c : cases) {
        if (c.needs_root && ::geteuid() != 0) {
            ASSERT_TRUE(telvo::testing::tests_may_skip()) << c.meanwhile << ": needs root";
            skipped = true;
            continue;
        }
        fs::remove_all(class_dir());
        fs::remove_all(record_);
        radio("rfkill0", "0\n", "wlan", "phy0");
        radio("rfkill1", "1\n", "bluetooth", "hci0");
        if (c.wwan) radio("rfkill2", "1\n", "wwan", "wwan0");
        auto m = manager();
        ASSERT_TRUE(m->set_system_radio_state(false)) << c.meanwhile;
        c.happen(*m);
        EXPECT_TRUE(m->set_system_radio_state(true)) << c.meanwhile;
        std::map<std::string, std::string> on;
        for (const auto& entry : fs::directory_iterator(class_dir())) {
            const std::string name = entry.path().filename().string();
            on[name] = soft(name);
        }
        EXPECT_EQ(on, c.on) << c.meanwhile;
        EXPECT_FALSE(fs::exists(fs::symlink_status(record_))) << c.meanwhile << ": kept the record";
    }
    if (skipped) GTEST_SKIP() << "the record of another user needs root";
}

// A driver that ignores the soft block leaves its radio on, so the radios still read as on and
// the next switch turns them off again: that must not overwrite what the first one found.
TEST_F(RfkillTest, ARadioThatStayedOnDoesNotCostTheOthersTheirStates) {
    radio("rfkill0", "0\n", "wlan", "phy0");
    radio("rfkill1", "1\n", "bluetooth", "hci0");
    radio("rfkill2", "0\n", "wwan", "wwan0");
    auto m = manager();
    ASSERT_TRUE(m->set_system_radio_state(false));
    std::ofstream(class_dir() / "rfkill2/soft") << "0\n";
    ASSERT_EQ(m->get_system_radio_state().value(), true);
    ASSERT_TRUE(m->set_system_radio_state(false));
    ASSERT_EQ(m->get_system_radio_state().value(), false);
    ASSERT_TRUE(m->set_system_radio_state(true));
    EXPECT_EQ(soft("rfkill0") + soft("rfkill1") + soft("rfkill2"), "010");
}

TEST_F(RfkillTest, TheRecordIsOwnerOnlyAndReplacesALinkWithoutFollowingIt) {
    radio("rfkill0", "0\n", "wlan", "phy0");
    std::ofstream(root_ / "target") << "kept";
    fs::create_symlink(root_ / "target", record_);
    ASSERT_TRUE(manager()->set_system_radio_state(false));
    std::string target;
    std::ifstream(root_ / "target") >> target;
    EXPECT_EQ(target, "kept");
    const auto status = fs::symlink_status(record_);
    EXPECT_EQ(status.type(), fs::file_type::regular);
    EXPECT_EQ(status.permissions(), fs::perms::owner_read | fs::perms::owner_write);
    EXPECT_EQ(fs::symlink_status(lock()).permissions(),
              fs::perms::owner_read | fs::perms::owner_write);
    EXPECT_EQ(beside_record(), (std::set<std::string>{"radios", "radios.lock"}))
        << "a file was left beside the record";
}

TEST_F(RfkillTest, ARecordThatCannotBeWrittenIsReportedAndTheRadiosGoOff) {
    radio("rfkill0", "0\n", "wlan", "phy0");
    fs::create_directories(record_ / "in the way");
    EXPECT_FALSE(manager()->set_system_radio_state(false));
    EXPECT_EQ(soft("rfkill0"), "1");
    EXPECT_EQ(beside_record(), (std::set<std::string>{"radios", "radios.lock"}))
        << "a file was left beside the record";
}

// Whether thread `tid` of this process sleeps in flock(2): the kernel shows the call a task
// waits in, and "running" for one that waits in none.
bool sleeps_in_flock(pid_t tid) {
    std::ifstream in("/proc/self/task/" + std::to_string(tid) + "/syscall");
    long call = -1;
    return in >> call && call == SYS_flock;
}

// Two callers at once, in both directions: the test is the first, holding the lock. While it
// does, the switch has written nothing; then the test records Wi-Fi off and Bluetooth on, which
// is not what the radios were, and blocks both, as a turn-off that found them so would have.
// Released, the switch must start from that: turning the radios on, now or after its own
// turn-off, brings back Wi-Fi off and Bluetooth on.
TEST_F(RfkillTest, ASecondCallerWaitsForTheFirstAndStartsFromWhatItLeft) {
    const auto write_record = [this](bool wifi_blocked, bool bluetooth_blocked) {
        return replace_owner_only_file(
            record_, format_radio_record({{{0, "wlan", "phy0"}, wifi_blocked},
                                          {{1, "bluetooth", "hci0"}, bluetooth_blocked}}));
    };
    for (const bool radios_on : {false, true}) {
        fs::remove_all(class_dir());
        fs::remove_all(record_.parent_path());
        fs::create_directories(record_.parent_path());
        radio("rfkill0", radios_on ? "1\n" : "0\n", "wlan", "phy0");
        radio("rfkill1", "1\n", "bluetooth", "hci0");
        if (radios_on) {
            ASSERT_TRUE(write_record(false, true));
        }
        const std::string before = soft("rfkill0") + soft("rfkill1");
        auto m = manager();

        UniqueFd held(::open(lock().c_str(), O_RDONLY | O_CREAT | O_CLOEXEC, 0600));
        ASSERT_TRUE(held.valid());
        // Held shared: a shared request of the switch would not wait for it, an exclusive one
        // does.
        ASSERT_EQ(::flock(held.get(), LOCK_SH), 0);
        std::atomic<pid_t> tid = 0;
        std::atomic<bool> done = false;
        Status result;
        std::thread caller([&] {
            tid = ::gettid();
            result = m->set_system_radio_state(radios_on);
            done = true;
        });
        const auto give_up = std::chrono::steady_clock::now() + telvo::testing::kHangLimit;
        while (!done && !(tid != 0 && sleeps_in_flock(tid)) &&
               std::chrono::steady_clock::now() < give_up) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        EXPECT_FALSE(done) << radios_on << ": the switch did not wait for the lock";
        EXPECT_TRUE(tid != 0 && sleeps_in_flock(tid)) << radios_on << ": not waiting in flock";
        EXPECT_EQ(soft("rfkill0") + soft("rfkill1"), before)
            << radios_on << ": a radio was written before the lock was held";
        EXPECT_TRUE(write_record(true, false));
        std::ofstream(class_dir() / "rfkill0/soft") << "1";
        std::ofstream(class_dir() / "rfkill1/soft") << "1";
        held.reset();
        caller.join();

        EXPECT_TRUE(result) << radios_on << ": " << result.error().message;
        if (!radios_on) {
            EXPECT_TRUE(m->set_system_radio_state(true));
        }
        EXPECT_EQ(soft("rfkill0") + soft("rfkill1"), "10") << radios_on;
    }
}

// The open flags of each descriptor of this process that is open on `file`, by number, as the
// kernel shows them in /proc/self/fdinfo. A descriptor closed meanwhile is left out.
std::map<int, long> descriptors_on(const fs::path& file) {
    const fs::path target = fs::weakly_canonical(file);
    std::map<int, long> found;
    for (const auto& entry : fs::directory_iterator("/proc/self/fd")) {
        std::error_code ec;
        if (fs::read_symlink(entry.path(), ec) != target) continue;
        std::ifstream info("/proc/self/fdinfo/" + entry.path().filename().string());
        for (std::string line; std::getline(info, line);) {
            constexpr std::string_view key = "flags:";
            if (line.compare(0, key.size(), key) != 0) continue;
            found[std::stoi(entry.path().filename().string())] =
                std::stol(line.substr(key.size()), nullptr, 8);
        }
    }
    return found;
}

// Programs that the host starts must not inherit a radio's attribute or the lock. A FIFO in
// place of a radio's `soft` holds each call in its read or its write while the test looks at
// what it has open.
TEST_F(RfkillTest, WhatReadingAndSettingOpenIsClosedOnExec) {
    fs::create_directories(class_dir() / "rfkill0");
    const fs::path fifo = class_dir() / "rfkill0/soft";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    auto m = manager();
    // Waits until the call holds the FIFO open, and tells what it holds open on `file`.
    const auto held_by_the_call = [&](int mine, const fs::path& file) {
        const auto give_up = std::chrono::steady_clock::now() + telvo::testing::kHangLimit;
        auto held = descriptors_on(fifo);
        while (held.size() < 2 && std::chrono::steady_clock::now() < give_up) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            held = descriptors_on(fifo);
        }
        held = descriptors_on(file);
        held.erase(mine);
        return held;
    };
    const auto expect_closed_on_exec = [](const std::map<int, long>& held, const char* what) {
        EXPECT_FALSE(held.empty()) << what << " was not open";
        for (const auto& [fd, flags] : held) {
            EXPECT_NE(flags & O_CLOEXEC, 0) << what << " (descriptor " << fd << ")";
        }
    };

    // Open for reading and writing, the FIFO lets the call open it at once; the read waits for
    // the state.
    UniqueFd ends(::open(fifo.c_str(), O_RDWR | O_CLOEXEC));
    ASSERT_TRUE(ends.valid());
    Result<bool> state = Error{"not read"};
    std::thread reader([&] { state = m->get_system_radio_state(); });
    expect_closed_on_exec(held_by_the_call(ends.get(), fifo), "the radio read");
    EXPECT_EQ(::write(ends.get(), "0\n", 2), 2);
    ends.reset();  // the end of the file
    reader.join();
    EXPECT_TRUE(state && *state);

    // A full FIFO holds the write; with no record, turning the radios on writes "0".
    ends.reset(::open(fifo.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC));
    ASSERT_TRUE(ends.valid());
    std::string page(4096, 'x');
    while (::write(ends.get(), page.data(), page.size()) > 0) {
    }
    Status set = Error{"not set"};
    std::thread writer([&] { set = m->set_system_radio_state(true); });
    expect_closed_on_exec(held_by_the_call(ends.get(), fifo), "the radio written");
    expect_closed_on_exec(held_by_the_call(ends.get(), lock()), "the lock");
    while (::read(ends.get(), page.data(), page.size()) > 0) {
    }
    writer.join();
    EXPECT_TRUE(set) << set.error().message;
}

// A host that forks while a switch holds the lock hands its child a copy of the descriptor; the
// next switch must not wait until that child ends. The child here only waits for the test to
// let it go.
TEST_F(RfkillTest, ADroppedLockIsFreeThoughAForkedChildHoldsItsDescriptor) {
    int gate[2];
    ASSERT_EQ(::pipe2(gate, O_CLOEXEC), 0);
    UniqueFd gate_read(gate[0]);
    UniqueFd gate_write(gate[1]);
    pid_t child = -1;
    {
        const auto held = lock_file(lock());
        ASSERT_TRUE(held) << held.error().message;
        child = ::fork();
        if (child == 0) {
            ::close(gate[1]);
            char byte = 0;
            (void)!::read(gate[0], &byte, 1);
            ::_exit(0);
        }
        ASSERT_NE(child, -1);
    }
    UniqueFd fresh(::open(lock().c_str(), O_RDONLY | O_CLOEXEC));
    EXPECT_TRUE(fresh.valid());
    const bool free = ::flock(fresh.get(), LOCK_EX | LOCK_NB) == 0;
    const int err = errno;
    gate_write.reset();
    int status = 0;
    EXPECT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(free) << "the child still holds the lock: " << std::strerror(err);
}

// The lock sits beside the record in a folder only root may write; still, what is found at its
// name is never followed nor waited on, and a file there must be one this layer could have
// created, as its record must. Without the lock the radios still switch, and the failure is
// reported with the lock's path and why.
TEST_F(RfkillTest, ALockThatIsNotAnOwnerOnlyFileIsReportedAndTheRadiosGoOff) {
    const fs::path target = root_ / "target";
    const auto plant_lock = [this](fs::perms mode) {
        std::ofstream(lock()) << "kept";
        fs::permissions(lock(), mode);
    };
    const fs::perms owner_only = fs::perms::owner_read | fs::perms::owner_write;
    struct Case {
        const char* what;
        std::function<void()> plant;
        std::string why;          // in the error
        bool target_exists;       // the link's target or second name, which must stay as it was
        bool needs_root = false;  // to give the lock to another user
    };
    const Case cases[] = {
        {"a link to a file",
         [&] {
             std::ofstream(target) << "kept";
             fs::create_symlink(target, lock());
         },
         std::strerror(ELOOP), true},
        {"a link to nowhere", [&] { fs::create_symlink(target, lock()); }, std::strerror(ELOOP),
         false},
        {"a FIFO", [&] { ASSERT_EQ(::mkfifo(lock().c_str(), 0600), 0); }, "is not a file", false},
        {"a lock its group may read", [&] { plant_lock(owner_only | fs::perms::group_read); },
         "group or others", false},
        {"a lock others may read", [&] { plant_lock(owner_only | fs::perms::others_read); },
         "group or others", false},
        {"a lock with a second name",
         [&] {
             plant_lock(owner_only);
             fs::create_hard_link(lock(), target);
         },
         "more than one name", true},
        {"a lock of another user",
         [&] {
             plant_lock(owner_only);
             ASSERT_EQ(::chown(lock().c_str(), 65534, 65534), 0);
         },
         "another user", false, true},
    };
    bool skipped = false;
    for (const Case& c : cases) {
        if (c.needs_root && ::geteuid() != 0) {
            ASSERT_TRUE(telvo::testing::tests_may_skip()) << c.what << ": needs root";
            skipped = true;
            continue;
        }
        fs::remove_all(class_dir());
        fs::remove_all(record_.parent_path());
        fs::create_directories(record_.parent_path());
        fs::remove(target);
        radio("rfkill0", "0\n", "wlan", "phy0");
        c.plant();
        const fs::file_type planted = fs::symlink_status(lock()).type();
        const Status status = manager()->set_system_radio_state(false);
        EXPECT_FALSE(status) << c.what;
        EXPECT_NE(status.error().message.find(lock().string()), std::string::npos)
            << c.what << ": " << status.error().message;
        EXPECT_NE(status.error().message.find(c.why), std::string::npos)
            << c.what << ": " << status.error().message;
        EXPECT_EQ(soft("rfkill0"), "1") << c.what;
        EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(record_))) << c.what;
        EXPECT_EQ(fs::symlink_status(lock()).type(), planted) << c.what;
        ASSERT_EQ(fs::exists(target), c.target_exists) << c.what;
        if (c.target_exists) {
            std::string kept;
            std::ifstream(target) >> kept;
            EXPECT_EQ(kept, "kept") << c.what << ": the lock went through the link";
        }
    }
    if (skipped) GTEST_SKIP() << "the lock of another user needs root";
}

// A tmpfs of a few inodes, as /run is one and may run out of them; unmounted when dropped.
// Mounting needs root.
class FewInodes {
  public:
    explicit FewInodes(const fs::path& where) : path_(where) {
        mounted_ = ::mount("tmpfs", where.c_str(), "tmpfs", 0, "nr_inodes=16,mode=0700") == 0;
        if (!mounted_) error_ = std::strerror(errno);
    }
    ~FewInodes() {
        if (mounted_) ::umount2(path_.c_str(), MNT_DETACH);
    }
    FewInodes(const FewInodes&) = delete;
    FewInodes& operator=(const FewInodes&) = delete;
    bool mounted() const { return mounted_; }
    const std::string& error() const { return error_; }

    // Creates empty files until no inode is left; false when something else stopped it.
    bool fill() const {
        for (int i = 0;; ++i) {
            const fs::path file = path_ / ("filler" + std::to_string(i));
            UniqueFd fd(::open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600));
            if (!fd.valid()) return errno == ENOSPC;
        }
    }

  private:
    fs::path path_;
    bool mounted_ = false;
    std::string error_;
};

// Airplane mode ended by hand, then a turn-off cannot write the new record. The old one is still
// right about the radio that the user kept off the whole time: the next turn-on must leave it
// off, not unblock every radio as it would with no record.
TEST_F(RfkillTest, ARecordThatCannotBeRewrittenIsKept) {
    const FewInodes run(record_.parent_path());
    if (!run.mounted()) {
        ASSERT_TRUE(telvo::testing::tests_may_skip()) << "cannot mount a tmpfs: " << run.error();
        GTEST_SKIP() << "cannot mount a tmpfs: " << run.error();
    }
    radio("rfkill0", "0\n", "wlan", "phy0");
    radio("rfkill1", "1\n", "bluetooth", "hci0");
    auto m = manager();
    ASSERT_TRUE(m->set_system_radio_state(false));
    ASSERT_TRUE(run.fill());
    std::ofstream(class_dir() / "rfkill0/soft") << "0\n";
    EXPECT_FALSE(m->set_system_radio_state(false)) << "the record could not be written";
    EXPECT_EQ(soft("rfkill0") + soft("rfkill1"), "11");
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(record_))) << "the record was removed";
    ASSERT_TRUE(m->set_system_radio_state(true));
    EXPECT_EQ(soft("rfkill0") + soft("rfkill1"), "01");
}

// A turn-on that could not restore every radio keeps the record, so that the next one, after
// the repair, still brings back what the turn-off found rather than unblocking every radio.
TEST_F(RfkillTest, ATurnOnThatCannotWriteARadioKeepsTheRecordForTheNext) {
    radio("rfkill0", "0\n", "wlan", "phy0");
    radio("rfkill1", "1\n", "bluetooth", "hci0");
    auto m = manager();
    ASSERT_TRUE(m->set_system_radio_state(false));
    fs::remove(class_dir() / "rfkill1/soft");
    fs::create_directories(class_dir() / "rfkill1/soft");  // a folder cannot be written
    EXPECT_FALSE(m->set_system_radio_state(true));
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(record_))) << "the record was removed";
    fs::remove(class_dir() / "rfkill1/soft");
    std::ofstream(class_dir() / "rfkill1/soft") << "1\n";
    ASSERT_TRUE(m->set_system_radio_state(true));
    EXPECT_EQ(soft("rfkill0") + soft("rfkill1"), "01");
}

TEST_F(RfkillTest, SettingReportsADeviceThatCannotBeWrittenAndGoesOn) {
    fs::create_directories(class_dir() / "rfkill0" / "soft");  // a folder cannot be written
    radio("rfkill1", "0\n");
    EXPECT_FALSE(manager()->set_system_radio_state(false));
    EXPECT_EQ(soft("rfkill1"), "1");
}

}  // namespace
}  // namespace telvo::radio
