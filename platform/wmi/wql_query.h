// The parsed form of the WQL subset that telvo and Varnook send.
//
//   SELECT <* | prop, prop...> FROM <class> [WHERE <condition>]
//     condition: comparisons `prop = literal` (also <> and !=), `prop IS [NOT] NULL`,
//                joined with AND / OR / NOT and parentheses; literals are quoted strings,
//                TRUE, FALSE and decimal integers.
//   ASSOCIATORS OF {<class>.<key>='<value>'} [WHERE AssocClass = <class> ResultClass = <class>]
//
// Keywords, class and property names are case-insensitive.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace telvo::wmi {

using Literal = std::variant<std::monostate, std::string, bool, std::int64_t>;

enum class CompareOp { Equal, NotEqual, IsNull, IsNotNull };

struct Condition;
using ConditionPtr = std::unique_ptr<Condition>;

struct Comparison {
    std::string property;
    CompareOp op = CompareOp::Equal;
    Literal literal;  // monostate for IS [NOT] NULL
};
struct AndOf {
    ConditionPtr left, right;
};
struct OrOf {
    ConditionPtr left, right;
};
struct NotOf {
    ConditionPtr inner;
};

struct Condition {
    std::variant<Comparison, AndOf, OrOf, NotOf> node;
};

struct SelectQuery {
    std::vector<std::string> properties;  // empty means `*`
    std::string class_name;
    ConditionPtr where;  // null when the query has no WHERE
};

struct AssociatorsQuery {
    std::string source_class;
    std::string source_key_property;
    std::string source_key_value;  // exactly as written between the quotes
    std::optional<std::string> assoc_class;
    std::optional<std::string> result_class;
};

using WqlQuery = std::variant<SelectQuery, AssociatorsQuery>;

}  // namespace telvo::wmi
