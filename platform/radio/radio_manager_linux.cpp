// rfkill backend: every /sys/class/rfkill/rfkill<N> is one radio; its `soft` attribute is 1
// while it is soft-blocked. The radios count as on while any of them is not soft-blocked, and
// setting the state writes every radio.
#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "platform/radio/radio_manager.h"
#include "platform/radio/rfkill_state.h"

namespace telvo::radio {

namespace {

namespace fs = std::filesystem;

// rfkill<N> folders in N order; other entries are ignored.
std::vector<fs::path> rfkill_devices(const fs::path& class_dir) {
    std::vector<std::pair<unsigned long, fs::path>> found;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(class_dir, ec)) {
        const std::string name = entry.path().filename().string();
        constexpr std::string_view prefix = "rfkill";
        if (name.size() <= prefix.size() || name.compare(0, prefix.size(), prefix) != 0) continue;
        unsigned long index = 0;
        const char* first = name.data() + prefix.size();
        const char* last = name.data() + name.size();
        const auto [end, err] = std::from_chars(first, last, index);
        if (err != std::errc() || end != last) continue;
        found.emplace_back(index, entry.path());
    }
    std::sort(found.begin(), found.end());
    std::vector<fs::path> devices;
    for (auto& [index, path] : found) devices.push_back(std::move(path));
    return devices;
}

class RfkillRadioManager final : public RadioManager {
  public:
    explicit RfkillRadioManager(fs::path class_dir) : class_dir_(std::move(class_dir)) {}

    Result<bool> get_system_radio_state() override {
        const auto devices = rfkill_devices(class_dir_);
        bool any_read = false;
        for (const auto& device : devices) {
            std::ifstream in(device / "soft");
            const auto blocked =
                parse_soft_blocked(std::string(std::istreambuf_iterator<char>(in), {}));
            if (!blocked) continue;  // a radio we cannot read tells nothing
            any_read = true;
            if (!*blocked) return true;
        }
        if (!any_read && !devices.empty()) {
            return Error{"no radio state readable under " + class_dir_.string()};
        }
        return false;
    }

    Status set_system_radio_state(bool radios_on) override {
        Status result;
        for (const auto& device : rfkill_devices(class_dir_)) {
            std::ofstream out(device / "soft");
            out << (radios_on ? "0" : "1");
            out.flush();
            if (!out && result) {
                result = Error{"cannot write " + (device / "soft").string()};
            }
        }
        return result;
    }

  private:
    fs::path class_dir_;
};

}  // namespace

Result<std::unique_ptr<RadioManager>> create_system_radio_manager(const SystemPaths& paths) {
    const fs::path class_dir = paths.sys / "class" / "rfkill";
    std::error_code ec;
    if (!fs::is_directory(class_dir, ec)) {
        return Error{"no radio management: " + class_dir.string() + " is missing"};
    }
    return std::unique_ptr<RadioManager>(std::make_unique<RfkillRadioManager>(class_dir));
}

}  // namespace telvo::radio
