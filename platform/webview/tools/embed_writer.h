// Writing generated C++ for the embed tool: byte arrays, string literals and a file that is only
// replaced when its text changes (so an unchanged page does not rebuild the program).
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "common/result.h"

namespace telvo::webview::tools {

// `bytes` as the initialiser list of an unsigned char array, 24 values a line.
std::string byte_array_body(std::span<const std::uint8_t> bytes);
// A C++ string literal holding exactly `text` (octal escapes for everything outside a safe set).
std::string cpp_string_literal(std::string_view text);
// Writes `text` to `path` unless the file already holds exactly that text.
Status write_if_changed(const std::string& path, const std::string& text);
// The first line of `path`, or empty when it cannot be read.
std::string first_line(const std::string& path);

}  // namespace telvo::webview::tools
