/*
 * Stores WMI result rows as an ordered list of name/value pairs and answers lookups by ASCII
 * case-insensitive name. The typed getters return a value only when the stored alternative is
 * exactly the type asked for.
 */
#include "platform/wmi/wmi_value.h"

#include <algorithm>

namespace telvo::wmi {

namespace {

// Only A to Z fold; every other byte, including those of UTF-8 text, must match exactly.
char ascii_lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

template <typename T>
std::optional<T> get_as(const Row& row, std::string_view name) {
    const Value* v = row.find(name);
    if (v == nullptr) return std::nullopt;
    // get_if matches the exact alternative, so a uint16 property read through get_u32 gives
    // nullopt rather than a widened value.
    if (const T* typed = std::get_if<T>(v)) return *typed;
    return std::nullopt;
}

}  // namespace

bool is_null(const Value& value) { return std::holds_alternative<std::monostate>(value); }

bool iequals(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return ascii_lower(x) == ascii_lower(y);
           });
}

void Row::set(std::string name, Value value) {
    for (auto& [n, v] : props_) {
        // A name that differs only in case replaces the value but keeps the first spelling and its
        // position.
        if (iequals(n, name)) {
            v = std::move(value);
            return;
        }
    }
    props_.emplace_back(std::move(name), std::move(value));
}

const Value* Row::find(std::string_view name) const {
    for (const auto& [n, v] : props_) {
        if (iequals(n, name)) return &v;
    }
    return nullptr;
}

std::optional<std::string> Row::get_string(std::string_view name) const {
    return get_as<std::string>(*this, name);
}
std::optional<std::uint16_t> Row::get_u16(std::string_view name) const {
    return get_as<std::uint16_t>(*this, name);
}
std::optional<std::uint32_t> Row::get_u32(std::string_view name) const {
    return get_as<std::uint32_t>(*this, name);
}
std::optional<bool> Row::get_bool(std::string_view name) const { return get_as<bool>(*this, name); }

}  // namespace telvo::wmi
