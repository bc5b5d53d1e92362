// JSON texts of the commands' answers.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace telvo {

std::string json_bool(bool value);

// A JSON string, or null without a text. Bytes that are not valid UTF-8 (the installed companion
// version holds PowerShell's output unchecked) become U+FFFD rather than failing the answer.
std::string json_optional_string(const std::optional<std::string>& text);

// The rejection text for a name outside the command table.
std::string command_not_found(std::string_view name);

}  // namespace telvo
