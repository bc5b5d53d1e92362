/*
 * Turns an archive entry name into a path relative to the data folder, or refuses it. It first
 * rejects NULs, a leading separator or a drive prefix, then splits on "/" and "\", drops empty and
 * "." parts, and lets ".." pop the last kept part, failing as soon as there is nothing left to
 * pop.
 */
#include "telvo/src/download/zip_entry_name.h"

#include <string>
#include <vector>

namespace telvo {
namespace {

bool is_separator(char c) { return c == '/' || c == '\\'; }

bool is_ascii_letter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

}  // namespace

std::optional<EntryTarget> entry_target(std::string_view name) {
    if (name.find('\0') != std::string_view::npos) return std::nullopt;
    if (!name.empty() && is_separator(name.front())) return std::nullopt;
    // Only an ASCII letter followed by ":" counts as a drive, so "1:x" passes; only the first
    // component is checked, so "a/C:x" passes too.
    if (name.size() >= 2 && is_ascii_letter(name[0]) && name[1] == ':') return std::nullopt;

    EntryTarget target;
    target.is_folder = name.ends_with('/');
    // Only "/" makes a folder; a trailing "\" would leave a file with no name of its own.
    if (!target.is_folder && name.ends_with('\\')) return std::nullopt;

    std::vector<std::string_view> parts;
    std::size_t begin = 0;
    // The `<=` lets a final empty part be read, so the loop ends with `begin` one past the end.
    // For "a/b/../../c/" the parts go a, a b, a, empty, c, and the result is folder "c".
    while (begin <= name.size()) {
        std::size_t end = begin;
        while (end < name.size() && !is_separator(name[end])) ++end;
        const std::string_view part = name.substr(begin, end - begin);
        if (part == "..") {
            // Refused at once, not clamped, so "a/../../x" fails even though a later part would be
            // kept.
            if (parts.empty()) return std::nullopt;
            parts.pop_back();
        } else if (!part.empty() && part != ".") {
            parts.push_back(part);
        }
        begin = end + 1;
    }
    // A file needs a name of its own; "." or "a/.." would name the data folder itself.
    if (!target.is_folder && parts.empty()) return std::nullopt;
    for (const std::string_view part : parts) target.relative /= std::string(part);
    return target;
}

}  // namespace telvo
