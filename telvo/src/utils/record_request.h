// One request to the update server for a record, on a fresh libcurl handle.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "common/result.h"

namespace telvo {

// Error text when the answer's Content-Type is not exactly "application/json".
inline constexpr std::string_view kMediaTypeError = "Error Media Type";

// GET `url` (or POST `post_body` as is, with no Content-Type) with Accept "*/*" and the
// telvo User-Agent, following up to 10 redirects; at most 5 s to connect and 10 s for the
// whole exchange. The status code is not examined.
//
// Returns the body decoded as UTF-8 (malformed sequences replaced, a leading byte-order mark
// dropped); an empty text when the body could not be read in full. Errors: the HTTP client's
// message for transport failures (name resolution, connect, time limit, too many redirects,
// malformed URL or answer), kMediaTypeError when the answer's first Content-Type is not
// exactly "application/json" (the body is then not read).
//
// Blocks the calling thread; shares nothing, so requests may run on several threads at once.
Result<std::string> request_record_text(const std::string& url,
                                        std::optional<std::string_view> post_body = std::nullopt);

}  // namespace telvo
