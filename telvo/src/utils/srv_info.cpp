#include "telvo/src/utils/srv_info.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <nlohmann/json.hpp>
#include <optional>
#include <system_error>
#include <utility>

namespace telvo {
namespace {

using nlohmann::json;

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

// Shape of one record: its name in messages and its three keys in record order.
struct RecordForm {
    std::string_view name;
    std::array<std::string_view, 3> keys;
};

constexpr RecordForm kBhuForm{"struct BHUSrvInfo", {"ap_version", "ap_path", "ap_checksum"}};
constexpr RecordForm kUefiForm{"struct UefiSrvInfo",
                               {"bios_version", "bios_path", "bios_checksum"}};

// SAX handler that accepts exactly the record forms. It keeps no tree: ignored members are
// skipped by depth, however deeply they nest.
class RecordReader {
  public:
    explicit RecordReader(const RecordForm& form) : form_(form) {}

    std::array<std::string, 3> texts;
    std::string error;

    bool null() { return scalar("null"); }
    bool boolean(bool v) { return scalar(v ? "boolean `true`" : "boolean `false`"); }
    bool number_integer(json::number_integer_t v) {
        return scalar("integer `" + std::to_string(v) + "`");
    }
    bool number_unsigned(json::number_unsigned_t v) {
        return scalar("integer `" + std::to_string(v) + "`");
    }
    bool number_float(json::number_float_t, const json::string_t& text) {
        return scalar("floating point `" + text + "`");
    }
    bool binary(json::binary_t&) { return scalar("bytes"); }
    bool string(json::string_t& v) {
        if (depth_ == 0) return scalar("string");
        if (depth_ == 1 && mode_ == Mode::kArray && !next_element()) return false;
        if (depth_ == 1 && target_ != kIgnored) {
            texts[static_cast<std::size_t>(target_)] = std::move(v);
        }
        return true;
    }

    bool start_object(std::size_t) { return open(Mode::kObject, "map"); }
    bool start_array(std::size_t) { return open(Mode::kArray, "sequence"); }
    bool end_object() { return close(); }
    bool end_array() { return close(); }

    bool key(json::string_t& k) {
        if (depth_ != 1) return true;
        target_ = kIgnored;
        for (std::size_t i = 0; i < form_.keys.size(); ++i) {
            if (k != form_.keys[i]) continue;
            if (seen_[i]) return fail("duplicate field `" + k + "`");
            seen_[i] = true;
            target_ = static_cast<int>(i);
        }
        return true;
    }

    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception& e) {
        error = e.what();
        overflow_in_ignored_member = e.id == kNumberOverflow && in_ignored_member();
        return false;
    }

    // The parse stopped at a number beyond a double's range that stands where any value is
    // ignored.
    bool overflow_in_ignored_member = false;

  private:
    enum class Mode { kNone, kObject, kArray };
    static constexpr int kIgnored = -1;
    static constexpr int kNumberOverflow = 406;  // nlohmann's out_of_range id for such numbers

    bool in_ignored_member() const {
        return depth_ > 1 || (depth_ == 1 && mode_ == Mode::kObject && target_ == kIgnored);
    }

    bool fail(std::string message) {
        error = std::move(message);
        return false;
    }

    // A value that is not a string of the record: fine inside an ignored member, an error
    // anywhere else.
    bool scalar(const std::string& what) {
        if (depth_ == 0)
            return fail("invalid type: " + what + ", expected " + std::string(form_.name));
        if (depth_ == 1 && mode_ == Mode::kArray && !next_element()) return false;
        if (depth_ == 1 && target_ != kIgnored)
            return fail("invalid type: " + what + ", expected a string");
        return true;
    }

    // Advances to the next array element; more than three is an error.
    bool next_element() {
        ++elements_;
        if (elements_ > form_.keys.size()) return fail(length_message());
        target_ = static_cast<int>(elements_ - 1);
        return true;
    }

    bool open(Mode mode, const char* what) {
        if (depth_ == 0) {
            mode_ = mode;
            target_ = kIgnored;
        } else if (depth_ == 1 && !scalar(what)) {
            return false;
        }
        ++depth_;
        return true;
    }

    bool close() {
        if (--depth_ != 0) {
            if (depth_ == 1 && mode_ == Mode::kObject) target_ = kIgnored;
            return true;
        }
        if (mode_ == Mode::kArray) {
            return elements_ == form_.keys.size() || fail(length_message());
        }
        for (std::size_t i = 0; i < form_.keys.size(); ++i) {
            if (!seen_[i]) return fail("missing field `" + std::string(form_.keys[i]) + "`");
        }
        return true;
    }

    std::string length_message() const {
        return "invalid length " + std::to_string(elements_) + ", expected " +
               std::string(form_.name) + " with 3 elements";
    }

    const RecordForm& form_;
    Mode mode_ = Mode::kNone;
    std::size_t depth_ = 0;
    int target_ = kIgnored;
    std::size_t elements_ = 0;
    std::array<bool, 3> seen_{};
};

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// Length of the JSON number that starts at `at`, scanned as the JSON lexer does (the longest
// well-formed prefix), or 0 when no well-formed number starts there.
std::size_t number_length(std::string_view text, std::size_t at) {
    std::size_t i = at;
    const auto digits = [&] {
        const std::size_t start = i;
        while (i < text.size() && is_digit(text[i])) ++i;
        return i > start;
    };
    if (i < text.size() && text[i] == '-') ++i;
    if (i < text.size() && text[i] == '0') {
        ++i;
    } else if (!digits()) {
        return 0;
    }
    if (i < text.size() && text[i] == '.') {
        ++i;
        if (!digits()) return 0;
    }
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        ++i;
        if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
        if (!digits()) return 0;
    }
    return i - at;
}

// A copy of `text` in which every number outside strings that a double cannot hold (too large,
// or too small to be told from zero) is written as a zero of the same length ("0e000"). The
// JSON reader refuses a number too large for a double wherever it stands; the copy lets an
// ignored member hold one. Nothing moves, so every other value and position stays as it was;
// a number where the record wants a string is refused in the copy as well.
std::string with_out_of_range_numbers_zeroed(std::string_view text) {
    std::string out(text);
    bool in_string = false;
    for (std::size_t i = 0; i < out.size(); ++i) {
        const char c = out[i];
        if (in_string) {
            if (c == '\\') {
                ++i;
            } else if (c == '"') {
                in_string = false;
            }
            continue;
        }
        if (c == '"') {
            in_string = true;
            continue;
        }
        if (c != '-' && !is_digit(c)) continue;
        const std::size_t length = number_length(out, i);
        if (length == 0) continue;
        double value = 0;
        const auto [end, ec] = std::from_chars(out.data() + i, out.data() + i + length, value);
        if (ec == std::errc::result_out_of_range && length >= 3) {
            out.replace(i, length, "0e" + std::string(length - 2, '0'));
        }
        i += length - 1;
    }
    return out;
}

bool parse_into(std::string_view text, RecordReader& reader) {
    if (text.starts_with(kByteOrderMark)) {
        // The reader would skip a mark here; the one mark a body may carry is already gone.
        reader.error = "parse error at line 1, column 1: unexpected byte-order mark";
        return false;
    }
    if (!json::sax_parse(text, &reader, json::input_format_t::json, /*strict=*/true)) {
        return false;
    }
    // The JSON reader takes a NUL byte for the end of the input. Inside a string or before the
    // document is complete one is refused already, so any NUL left stands after the document.
    if (const std::size_t nul = text.find('\0'); nul != std::string_view::npos) {
        const std::string_view before = text.substr(0, nul);
        const std::size_t line_start = before.rfind('\n') + 1;  // 0 when there is no line break
        reader.error = "parse error at line " +
                       std::to_string(std::ranges::count(before, '\n') + 1) + ", column " +
                       std::to_string(nul - line_start + 1) +
                       ": unexpected NUL byte; expected end of input";
        return false;
    }
    return true;
}

std::optional<std::array<std::string, 3>> read_record(std::string_view text, const RecordForm& form,
                                                      std::string& error) {
    RecordReader reader(form);
    if (parse_into(text, reader)) return std::move(reader.texts);
    if (reader.overflow_in_ignored_member) {
        RecordReader second(form);
        if (parse_into(with_out_of_range_numbers_zeroed(text), second)) {
            return std::move(second.texts);
        }
        reader.error = std::move(second.error);
    }
    error = reader.error.empty() ? "invalid JSON document" : std::move(reader.error);
    return std::nullopt;
}

}  // namespace

Result<BHUSrvInfo> read_bhu_srv_info(std::string_view json_text) {
    std::string error;
    auto t = read_record(json_text, kBhuForm, error);
    if (!t) return Error{std::move(error)};
    return BHUSrvInfo{std::move((*t)[0]), std::move((*t)[1]), std::move((*t)[2])};
}

Result<UefiSrvInfo> read_uefi_srv_info(std::string_view json_text) {
    std::string error;
    auto t = read_record(json_text, kUefiForm, error);
    if (!t) return Error{std::move(error)};
    return UefiSrvInfo{std::move((*t)[0]), std::move((*t)[1]), std::move((*t)[2])};
}

}  // namespace telvo
