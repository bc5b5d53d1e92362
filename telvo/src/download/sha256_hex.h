// SHA-256 digests as upper-case hexadecimal text.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace telvo {

// The SHA-256 digest of `bytes` as 64 hexadecimal digits, letters in upper case.
std::string sha256_hex(std::span<const std::uint8_t> bytes);
std::string sha256_hex(std::string_view bytes);

// The digest of the open file `fd` read from its first byte. When a read fails part-way the
// digest covers the bytes read until then. The file position is not used or changed.
std::string sha256_hex_fd(int fd);

// True when `a` and `b` are the same text ignoring the letter case of ASCII letters.
bool equal_ignoring_case(std::string_view a, std::string_view b);

}  // namespace telvo
