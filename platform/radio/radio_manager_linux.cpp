// rfkill backend: every /sys/class/rfkill/rfkill<N> is one radio; its `soft` attribute is 1
// while it is soft-blocked. The radios count as on while any of them is not soft-blocked.
// Turning them off blocks every radio after recording what each one was; a second turn-off
// before the radios come on again only adds radios the record lacks, unless airplane mode was
// ended meanwhile. Turning them on brings back the recorded states and forgets the record.
#include <algorithm>
#include <charconv>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/radio/attribute_file.h"
#include "platform/radio/file_lock.h"
#include "platform/radio/owner_only_file.h"
#include "platform/radio/radio_manager.h"
#include "platform/radio/radio_record.h"
#include "platform/radio/rfkill_state.h"

namespace telvo::radio {

namespace {

namespace fs = std::filesystem;

// A record names a few radios; anything larger was not written by this layer.
constexpr std::size_t kRecordLimit = 64 * 1024;

struct Radio {
    fs::path dir;
    RadioIdentity id;
};

// The start of a small sysfs attribute; "" when it cannot be read.
std::string read_text(const fs::path& file) { return read_attribute_file(file, 4096); }

// An rfkill attribute without the kernel's line break; "" when it cannot be read.
std::string read_attribute(const fs::path& file) {
    std::string text = read_text(file);
    if (!text.empty() && text.back() == '\n') text.pop_back();
    return text;
}

std::optional<bool> read_soft_blocked(const Radio& radio) {
    return parse_soft_blocked(read_text(radio.dir / "soft"));
}

// rfkill<N> folders in N order; other entries are ignored.
std::vector<Radio> rfkill_radios(const fs::path& class_dir) {
    std::vector<Radio> radios;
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
        radios.push_back({entry.path(),
                          {index, read_attribute(entry.path() / "type"),
                           read_attribute(entry.path() / "name")}});
    }
    std::sort(radios.begin(), radios.end(),
              [](const Radio& a, const Radio& b) { return a.id.index < b.id.index; });
    return radios;
}

// Writes each radio's soft state; a radio that cannot be written is reported after the others
// were written.
Status write_soft_blocked(const std::vector<Radio>& radios, const std::vector<bool>& blocked) {
    Status result;
    for (std::size_t i = 0; i < radios.size(); ++i) {
        Status written = write_attribute_file(radios[i].dir / "soft", blocked[i] ? "1" : "0");
        if (!written && result) result = std::move(written);
    }
    return result;
}

// Adds to `record` each radio of `found` that it does not hold, and tells whether there was
// any. A recorded radio that went away stays: the record keeps what it knows until a turn-on
// restores it. A radio found under a recorded number with another type or name takes that
// number's place, since a record names each number once.
bool add_unrecorded(std::vector<RecordedRadio>& record, const std::vector<RecordedRadio>& found) {
    bool added = false;
    for (const RecordedRadio& now : found) {
        const auto held = std::find_if(record.begin(), record.end(),
                                       [&](const auto& r) { return r.radio == now.radio; });
        if (held != record.end()) continue;
        std::erase_if(record, [&](const auto& r) { return r.radio.index == now.radio.index; });
        record.push_back(now);
        added = true;
    }
    return added;
}

// Whether every radio that `record` holds as on is found on again. Then airplane mode was ended
// since the record was written (the radios unblocked by hand, say), and the record no longer
// tells what the radios were before this airplane mode. A recorded-on radio that is still off, or
// gone, keeps the record: one radio turned on by hand, or one whose driver ignored the block,
// does not end it. A record that holds no radio as on has nothing to bring back either.
bool record_outlived(const std::vector<RecordedRadio>& record,
                     const std::vector<RecordedRadio>& found) {
    return std::all_of(record.begin(), record.end(), [&](const RecordedRadio& recorded) {
        return recorded.soft_blocked ||
               std::any_of(found.begin(), found.end(), [&](const RecordedRadio& now) {
                   return now.radio == recorded.radio && !now.soft_blocked;
               });
    });
}

class RfkillRadioManager final : public RadioManager {
  public:
    RfkillRadioManager(fs::path class_dir, fs::path record)
        : class_dir_(std::move(class_dir)), record_(std::move(record)), lock_(record_) {
        lock_ += ".lock";
    }

    Result<bool> get_system_radio_state() override {
        const auto radios = rfkill_radios(class_dir_);
        bool any_read = false;
        for (const auto& radio : radios) {
            const auto blocked = read_soft_blocked(radio);
            if (!blocked) continue;  // a radio we cannot read tells nothing
            any_read = true;
            if (!*blocked) return true;
        }
        if (!any_read && !radios.empty()) {
            return Error{"no radio state readable under " + class_dir_.string()};
        }
        return false;
    }

    Status set_system_radio_state(bool radios_on) override {
        // Reading the radios and the record, deciding and writing both is one step for each
        // caller. Two callers at once would mix their steps: a turn-off that found the record
        // just before a turn-on removed it blocks the radios with no record left, and the next
        // turn-on unblocks every one.
        const auto lock = lock_file(lock_);
        const auto radios = rfkill_radios(class_dir_);
        Status done = radios_on ? turn_on(radios) : turn_off(radios);
        // Without the lock the radios still switch, as they go off when the record cannot be
        // written; the failure is reported.
        if (!lock) return lock.error();
        return done;
    }

  private:
    Status turn_off(const std::vector<Radio>& radios) {
        std::vector<RecordedRadio> found;
        bool any_on = false;
        for (const Radio& radio : radios) {
            const auto blocked = read_soft_blocked(radio);
            if (!blocked) continue;  // left out: turning the radios on unblocks it
            found.push_back({radio.id, *blocked});
            any_on = any_on || !*blocked;
        }
        Status recorded = keep_record(found, any_on);
        Status written = write_soft_blocked(radios, std::vector<bool>(radios.size(), true));
        return written ? recorded : written;
    }

    // Keeps in the record what turning the radios on is to bring back.
    Status keep_record(const std::vector<RecordedRadio>& found, bool any_on) {
        auto kept = read_record();
        if (kept && !record_outlived(*kept, found)) {
            // Neither a turn-on nor the radios' coming on by hand has ended airplane mode since
            // an earlier turn-off wrote the record, so it holds the radios as they were before
            // it; what is found now may be a radio turned on by hand meanwhile, or one whose
            // driver ignored the block.
            if (!add_unrecorded(*kept, found)) return Status::success();
            // On failure the older record stays: it is still right about each radio it holds.
            return replace_owner_only_file(record_, format_radio_record(*kept));
        }
        // With every radio off already, airplane mode is on already: what to bring back when
        // it ends has not changed. A record that airplane mode outlived is replaced here.
        if (!any_on) return Status::success();
        Status recorded = replace_owner_only_file(record_, format_radio_record(found));
        // A record that airplane mode outlived still holds as off the radios that stayed off
        // through it, which the next turn-on must leave off; without it every radio comes on.
        // A file that does not count as a record now (a second name, say) may count later.
        if (!recorded && !kept) (void)remove_owner_only_file(record_);
        return recorded;
    }

    std::optional<std::vector<RecordedRadio>> read_record() const {
        const auto text = read_owner_only_file(record_, kRecordLimit);
        return text ? parse_radio_record(*text) : std::nullopt;
    }

    Status turn_on(const std::vector<Radio>& radios) {
        std::vector<bool> blocked(radios.size(), false);
        const auto record = read_record();
        if (record) {
            for (std::size_t i = 0; i < radios.size(); ++i) {
                const auto it = std::find_if(record->begin(), record->end(), [&](const auto& r) {
                    return r.radio == radios[i].id;
                });
                if (it != record->end()) blocked[i] = it->soft_blocked;
            }
            // Turning the radios on leaves some radio on: when every radio that was on has
            // gone, the others come on.
            if (std::all_of(blocked.begin(), blocked.end(), [](bool b) { return b; })) {
                blocked.assign(radios.size(), false);
            }
        }
        Status written = write_soft_blocked(radios, blocked);
        // A restore that did not reach every radio keeps the record for the next attempt.
        if (!written) return written;
        return remove_owner_only_file(record_);
    }

    fs::path class_dir_;
    fs::path record_;
    fs::path lock_;  // beside the record, so in a folder only root may write
};

}  // namespace

Result<std::unique_ptr<RadioManager>> create_system_radio_manager(const SystemPaths& paths,
                                                                  const fs::path& record) {
    const fs::path class_dir = paths.sys / "class" / "rfkill";
    std::error_code ec;
    if (!fs::is_directory(class_dir, ec)) {
        return Error{"no radio management: " + class_dir.string() + " is missing"};
    }
    return std::unique_ptr<RadioManager>(std::make_unique<RfkillRadioManager>(class_dir, record));
}

}  // namespace telvo::radio
