// The text of the radio layer's record of what turning the radios off found, kept apart from
// the file that holds it (owner_only_file.h).
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace telvo::radio {

// One radio as the kernel names it. The number alone could be taken by another radio after a
// device went away, so the kernel's type and name come with it.
struct RadioIdentity {
    unsigned long index = 0;  // N of rfkill<N>
    std::string type;         // "wlan", "bluetooth", ...
    std::string name;         // "phy0", "hci0", ...

    bool operator==(const RadioIdentity&) const = default;
};

struct RecordedRadio {
    RadioIdentity radio;
    bool soft_blocked = false;
};

// A header line, then one line per radio: "<index> <0|1> <type> <name>" (1: soft-blocked;
// the name runs to the end of the line). A radio whose type holds a space or a line break, or
// whose name holds a line break, cannot be written and is left out.
std::string format_radio_record(const std::vector<RecordedRadio>& radios);

// The radios of a record as format_radio_record writes it. Anything else (a wrong header, a
// malformed line, a radio named twice, no line break at the end) gives nullopt: a damaged or
// foreign record is no record.
std::optional<std::vector<RecordedRadio>> parse_radio_record(std::string_view text);

}  // namespace telvo::radio
