// Sizes and time limits of the resumable downloader.
#pragma once

#include <cstddef>
#include <cstdint>

namespace telvo {

// A partial file whose last write lies more whole seconds back (15 days) is started anew.
inline constexpr std::int64_t PARTIAL_MAX_AGE_SECS = 1'296'000;
// The most one read of a package body asks for; each read that gives bytes is one event.
inline constexpr std::size_t READ_BUFFER_SIZE = 1'048'576;
// The buffer in front of the package file.
inline constexpr std::size_t WRITE_BUFFER_SIZE = 8'192;
// The longest wait for the answer to a package request and for each read of its body.
inline constexpr int DOWNLOAD_TIMEOUT_SECS = 30;

}  // namespace telvo
