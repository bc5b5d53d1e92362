/*
 * Checks semantic version strings by peeling off the build part, then the pre-release part, then
 * requiring three numeric parts.
 */
#include "platform/webview/context.h"

#include <cctype>
#include <string_view>

namespace telvo::webview {
namespace {

bool is_number(std::string_view part) {
    if (part.empty()) return false;
    for (char c : part) {
        if (!std::isdigit(static_cast<unsigned char>(c))) return false;
    }
    // A single "0" passes; "07" fails on its leading zero.
    return part.size() == 1 || part.front() != '0';
}

bool is_identifiers(std::string_view text) {
    if (text.empty()) return false;
    std::size_t start = 0;
    // Running while start <= size lets a trailing dot yield an empty identifier, so "rc." fails;
    // after the last identifier start is size + 1 and the loop ends.
    while (start <= text.size()) {
        std::size_t dot = text.find('.', start);
        if (dot == std::string_view::npos) dot = text.size();
        std::string_view id = text.substr(start, dot - start);
        if (id.empty()) return false;
        for (char c : id) {
            if (!std::isalnum(static_cast<unsigned char>(c)) && c != '-') return false;
        }
        start = dot + 1;
    }
    return true;
}

}  // namespace

bool is_semantic_version(const std::string& text) {
    std::string_view v = text;
    // The build part is cut first, so a "-" inside it ("1.0.0+a-b") is not taken for a
    // pre-release.
    if (auto plus = v.find('+'); plus != std::string_view::npos) {
        if (!is_identifiers(v.substr(plus + 1))) return false;
        v = v.substr(0, plus);
    }
    if (auto dash = v.find('-'); dash != std::string_view::npos) {
        if (!is_identifiers(v.substr(dash + 1))) return false;
        v = v.substr(0, dash);
    }
    for (int i = 0; i < 3; ++i) {
        const std::size_t dot = v.find('.');
        const std::string_view part = i < 2 ? v.substr(0, dot) : v;
        if (i < 2 && dot == std::string_view::npos) return false;
        if (!is_number(part)) return false;
        if (i < 2) v = v.substr(dot + 1);
    }
    return true;
}

}  // namespace telvo::webview
