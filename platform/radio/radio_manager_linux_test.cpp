#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>

#include <gtest/gtest.h>

#include "platform/radio/radio_manager.h"
#include "platform/radio/rfkill_state.h"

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

class RfkillTest : public ::testing::Test {
  protected:
    void SetUp() override {
        root_ = fs::temp_directory_path() /
                ("rfkill_test_" + std::to_string(::getpid()) + "_" +
                 ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(root_);
        fs::create_directories(class_dir());
    }
    void TearDown() override { fs::remove_all(root_); }

    fs::path class_dir() const { return root_ / "class/rfkill"; }
    void radio(const std::string& name, const std::string& soft) {
        fs::create_directories(class_dir() / name);
        std::ofstream(class_dir() / name / "soft") << soft;
    }
    std::string soft(const std::string& name) const {
        std::ifstream in(class_dir() / name / "soft");
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    std::unique_ptr<RadioManager> manager() {
        auto m = create_system_radio_manager(SystemPaths{root_, root_ / "proc"});
        EXPECT_TRUE(m);
        return std::move(*m);
    }

    fs::path root_;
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
    ASSERT_TRUE(m->set_system_radio_state(true));
    for (const char* name : {"rfkill0", "rfkill1", "rfkill12"}) EXPECT_EQ(soft(name), "0");
    EXPECT_EQ(*m->get_system_radio_state(), true);
}

TEST_F(RfkillTest, SettingReportsADeviceThatCannotBeWrittenAndGoesOn) {
    fs::create_directories(class_dir() / "rfkill0" / "soft");  // a folder cannot be written
    radio("rfkill1", "0\n");
    EXPECT_FALSE(manager()->set_system_radio_state(false));
    EXPECT_EQ(soft("rfkill1"), "1");
}

}  // namespace
}  // namespace telvo::radio
