// Turns WQL text into a WqlQuery (see wql_query.h for the accepted subset).
//
// Outside input: the parser never crashes, never recurses without bound (nesting deeper than
// kMaxWqlNesting or more than kMaxWqlConditions terms fails) and reports every text it does not
// accept as an error whose message starts with "Invalid query".
#pragma once

#include <string_view>

#include "common/result.h"
#include "platform/wmi/wql_query.h"

namespace telvo::wmi {

inline constexpr int kMaxWqlNesting = 64;
inline constexpr int kMaxWqlConditions = 1024;

Result<WqlQuery> parse_wql(std::string_view text);

}  // namespace telvo::wmi
