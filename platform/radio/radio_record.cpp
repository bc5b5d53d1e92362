/*
 * Writes and reads the text record of radios. format_radio_record puts one line per RecordedRadio
 * after a fixed header, and leaves out any radio whose type or name would break that line layout.
 * parse_radio_record splits the text into lines with take_until and hands each line to parse_line.
 * It rejects the whole record on the first malformed line or repeated index, so a caller gets
 * every radio or none.
 */
#include "platform/radio/radio_record.h"

#include <algorithm>
#include <charconv>

namespace telvo::radio {

namespace {

// The exact first line of every record. parse_radio_record compares it byte for byte, so changing
// this text makes records written with the old text unreadable.
constexpr std::string_view kHeader = "rfkill soft states 1\n";

// The type ends at the first space when parsed, so a space in it would shift the name. A line
// break in either field would end the line early. The name may hold spaces because it runs to the
// end of the line.
bool writable(const RadioIdentity& radio) {
    return radio.type.find_first_of(" \n") == std::string::npos &&
           radio.name.find('\n') == std::string::npos;
}

// Splits off the text before the first `separator`; nullopt when there is none.
std::optional<std::string_view> take_until(std::string_view& text, char separator) {
    const auto at = text.find(separator);
    if (at == std::string_view::npos) return std::nullopt;
    const std::string_view head = text.substr(0, at);
    text.remove_prefix(at + 1);
    return head;
}

// For "3 1 wlan phy 0", three splits give "3", "1" and "wlan", and "phy 0" is left as the name.
// The index must be all digits and fit in unsigned long.
std::optional<RecordedRadio> parse_line(std::string_view line) {
    const auto index_text = take_until(line, ' ');
    const auto soft_text = take_until(line, ' ');
    const auto type = take_until(line, ' ');
    if (!index_text || !soft_text || !type) return std::nullopt;
    RecordedRadio radio;
    const char* last = index_text->data() + index_text->size();
    const auto [end, err] = std::from_chars(index_text->data(), last, radio.radio.index);
    if (index_text->empty() || err != std::errc() || end != last) return std::nullopt;
    if (*soft_text != "0" && *soft_text != "1") return std::nullopt;
    radio.soft_blocked = *soft_text == "1";
    radio.radio.type = std::string(*type);
    radio.radio.name = std::string(line);
    return radio;
}

}  // namespace

std::string format_radio_record(const std::vector<RecordedRadio>& radios) {
    std::string text(kHeader);
    for (const RecordedRadio& r : radios) {
        if (!writable(r.radio)) continue;
        text += std::to_string(r.radio.index) + (r.soft_blocked ? " 1 " : " 0 ") + r.radio.type +
                ' ' + r.radio.name + '\n';
    }
    return text;
}

std::optional<std::vector<RecordedRadio>> parse_radio_record(std::string_view text) {
    if (text.substr(0, kHeader.size()) != kHeader) return std::nullopt;
    text.remove_prefix(kHeader.size());
    std::vector<RecordedRadio> radios;
    // Every line must end in '\n'. A last line without one makes take_until return nullopt, and
    // then the whole record fails.
    while (!text.empty()) {
        const auto line = take_until(text, '\n');
        if (!line) return std::nullopt;
        auto radio = parse_line(*line);
        if (!radio) return std::nullopt;
        // Only the index decides whether a radio repeats; type and name are not compared. The
        // search is linear for each line.
        const bool repeated = std::any_of(radios.begin(), radios.end(), [&](const auto& seen) {
            return seen.radio.index == radio->radio.index;
        });
        if (repeated) return std::nullopt;
        radios.push_back(std::move(*radio));
    }
    return radios;
}

}  // namespace telvo::radio
