#include "platform/webview/js_escape.h"

#include <cstdint>
#include <cstdio>

namespace telvo::webview {
namespace {

constexpr char32_t kReplacement = 0xFFFD;

// Decodes one UTF-8 sequence at text[i]; advances i. Overlong forms, surrogates and values past
// U+10FFFF count as invalid, and an invalid sequence consumes one byte.
char32_t decode_utf8(std::string_view text, std::size_t& i) {
    const auto byte = [&](std::size_t k) { return static_cast<std::uint8_t>(text[k]); };
    const std::uint8_t lead = byte(i);
    int extra = 0;
    char32_t cp = 0;
    char32_t min = 0;
    if (lead < 0x80) {
        ++i;
        return lead;
    } else if ((lead & 0xE0) == 0xC0) {
        extra = 1, cp = lead & 0x1F, min = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
        extra = 2, cp = lead & 0x0F, min = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
        extra = 3, cp = lead & 0x07, min = 0x10000;
    } else {
        ++i;
        return kReplacement;
    }
    // The last continuation byte sits at i + extra and must exist: for "a\xc3", i = 1, extra = 1
    // and the size is 2, so the lead byte alone becomes U+FFFD.
    if (i + extra >= text.size()) {
        ++i;
        return kReplacement;
    }
    for (int k = 1; k <= extra; ++k) {
        const std::uint8_t b = byte(i + k);
        if ((b & 0xC0) != 0x80) {
            ++i;
            return kReplacement;
        }
        cp = (cp << 6) | (b & 0x3F);
    }
    // The overlong "\xc0\xaf" builds 0x2F, which is below min 0x80, so it is rejected here; only
    // the lead byte is consumed, and the stray continuation byte then decodes to a second U+FFFD.
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
        ++i;
        return kReplacement;
    }
    i += extra + 1;
    return cp;
}

void append_unit(std::string& out, unsigned unit) {
    char buf[8];
    std::snprintf(buf, sizeof buf, "\\u%04X", unit);
    out += buf;
}

}  // namespace

std::string js_string_literal(std::string_view text) {
    std::string out;
    out.reserve(text.size() + 2);
    out += '"';
    std::size_t i = 0;
    while (i < text.size()) {
        const char32_t cp = decode_utf8(text, i);
        switch (cp) {
            case '"':
                out += "\\\"";
                // continue goes straight to the next code point and skips the general handling
                // below the switch.
                continue;
            case '\\':
                out += "\\\\";
                continue;
            case '\n':
                out += "\\n";
                continue;
            case '\r':
                out += "\\r";
                continue;
            case '\t':
                out += "\\t";
                continue;
            default:
                break;
        }
        if (cp >= 0x20 && cp < 0x7F && cp != '<' && cp != '>' && cp != '\'') {
            out += static_cast<char>(cp);
        } else if (cp < 0x10000) {
            append_unit(out, static_cast<unsigned>(cp));
        } else {
            // JavaScript strings are UTF-16: U+1F600 gives v = 0xF600, which is written as 0xD83D
            // followed by 0xDE00.
            const char32_t v = cp - 0x10000;
            append_unit(out, static_cast<unsigned>(0xD800 + (v >> 10)));
            append_unit(out, static_cast<unsigned>(0xDC00 + (v & 0x3FF)));
        }
    }
    out += '"';
    return out;
}

}  // namespace telvo::webview
