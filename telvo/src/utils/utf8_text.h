// Turning the bytes of an answer's body into text.
#pragma once

#include <string>
#include <string_view>

namespace telvo {

// Decodes `bytes` as UTF-8: each maximal ill-formed subsequence becomes U+FFFD (the way
// WHATWG decoders do), and one leading byte-order mark is dropped. The result is valid UTF-8.
std::string text_from_utf8_lossy(std::string_view bytes);

}  // namespace telvo
