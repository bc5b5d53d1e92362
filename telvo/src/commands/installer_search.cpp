/*
 * Searches for the installer with an iterative depth-first walk over an explicit stack of paths.
 * Each folder's children are listed, sorted by the bytes of their names and pushed in reverse, so
 * the smallest name is popped next. A file is tested by name first and then by identity against
 * the written list, and the first match ends the walk.
 */
#include "telvo/src/commands/installer_search.h"

#include <algorithm>
#include <string>
#include <system_error>

namespace telvo {
namespace fs = std::filesystem;
namespace {

// Only A-Z are mapped; the offered version is never passed through this.
std::string ascii_lower(std::string_view text) {
    std::string out(text);
    for (char& c : out) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return out;
}

// Compares by file identity rather than spelling, so another path to the same file still counts;
// an error for a pair, such as a missing file, counts as no match.
bool is_written(const fs::path& candidate, const std::vector<fs::path>& written) {
    return std::any_of(written.begin(), written.end(), [&](const fs::path& w) {
        std::error_code ec;
        return fs::equivalent(candidate, w, ec) && !ec;
    });
}

// The entries of one folder in byte order of their names; empty when it cannot be listed.
std::vector<fs::path> sorted_children(const fs::path& folder) {
    std::vector<fs::path> children;
    std::error_code ec;
    // An error, whether on opening or partway through, ends the listing; entries gathered before
    // it are still returned.
    fs::directory_iterator it(folder, ec);
    for (; !ec && it != fs::directory_iterator(); it.increment(ec)) {
        children.push_back(it->path());
    }
    // native strings compare by byte value, so "B" sorts before "a".
    std::sort(children.begin(), children.end(), [](const fs::path& a, const fs::path& b) {
        return a.filename().native() < b.filename().native();
    });
    return children;
}

}  // namespace

bool is_bhu_installer_name(std::string_view file_name, std::string_view offered_version) {
    const std::string lower = ascii_lower(file_name);
    return lower.find("brindlehub") != std::string::npos &&
           lower.find(".exe") != std::string::npos &&
           lower.find(offered_version) != std::string::npos;
}

std::optional<fs::path> find_bhu_installer(const fs::path& data_folder,
                                           const std::vector<fs::path>& written,
                                           std::string_view offered_version) {
    // An explicit stack keeps a deeply nested package from exhausting the thread's stack.
    std::vector<fs::path> pending{data_folder};
    while (!pending.empty()) {
        fs::path entry = std::move(pending.back());
        pending.pop_back();
        std::error_code ec;
        // symlink_status describes a link itself, so a link to a folder is never descended and a
        // link to a file is never taken as a regular file.
        const fs::file_status status = fs::symlink_status(entry, ec);
        if (ec) continue;
        if (fs::is_directory(status)) {
            auto children = sorted_children(entry);
            // Pushed in reverse so the first name ends up on top, which visits all of a folder's
            // contents before its later siblings. Example: children a and b are pushed as b, then
            // a, and a is popped next.
            pending.insert(pending.end(), std::make_move_iterator(children.rbegin()),
                           std::make_move_iterator(children.rend()));
            continue;
        }
        if (!fs::is_regular_file(status)) continue;
        // The cheap name test runs before the identity comparison against every written path.
        if (!is_bhu_installer_name(entry.filename().native(), offered_version)) continue;
        if (is_written(entry, written)) return entry;
    }
    return std::nullopt;
}

}  // namespace telvo
