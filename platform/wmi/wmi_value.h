// Typed property values and result rows of a WMI query.
//
// A value has the type that its class declares for the property (`CimType`); a property that the
// class declares but an instance does not carry holds null. Property names compare without regard
// to ASCII letter case, as WMI does.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace telvo::wmi {

enum class CimType { String, UInt16, UInt32, Boolean };

// std::monostate is null.
using Value = std::variant<std::monostate, std::string, std::uint16_t, std::uint32_t, bool>;

bool is_null(const Value& value);

// ASCII case-insensitive equality, used for class, property and keyword names and for WQL
// string comparisons.
bool iequals(std::string_view a, std::string_view b);

// One result object: property name to value, in the order the query selected them.
class Row {
  public:
    Row() = default;
    Row(std::initializer_list<std::pair<std::string, Value>> props) : props_(props) {}

    // Adds or replaces a property.
    void set(std::string name, Value value);

    // The value of `name`, or nullptr when the row has no such property.
    const Value* find(std::string_view name) const;

    // Typed access; nullopt when the property is missing or holds another type (null included).
    std::optional<std::string> get_string(std::string_view name) const;
    std::optional<std::uint16_t> get_u16(std::string_view name) const;
    std::optional<std::uint32_t> get_u32(std::string_view name) const;
    std::optional<bool> get_bool(std::string_view name) const;

    const std::vector<std::pair<std::string, Value>>& properties() const { return props_; }

    friend bool operator==(const Row&, const Row&) = default;

  private:
    std::vector<std::pair<std::string, Value>> props_;
};

}  // namespace telvo::wmi
