// Turning outside text into JavaScript source safely.
//
// Every text that the native side places into a script it evaluates goes through
// `js_string_literal`, so no event name, payload or error text can end the literal early or
// inject code, whatever bytes it holds.
#pragma once

#include <string>
#include <string_view>

namespace telvo::webview {

// A double-quoted JavaScript string literal whose value is `text` read as UTF-8. Quotes,
// backslashes, every control character, "<" and ">" (so no "</script>" forms), U+2028, U+2029
// and every non-ASCII character are written as escapes, so the result is plain ASCII. Bytes that
// are not valid UTF-8 become U+FFFD.
std::string js_string_literal(std::string_view text);

}  // namespace telvo::webview
