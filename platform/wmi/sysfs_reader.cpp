/*
 * Minimal file-system readers: one returns an attribute file's text, the other the sorted names in
 * a directory, and neither throws on a missing path.
 */
#include "platform/wmi/sysfs_reader.h"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <system_error>

namespace telvo::wmi {

std::optional<std::string> read_attribute(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) return std::nullopt;
    std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    // bad() separates a real read error from the end-of-file state that reading to the end always
    // sets.
    if (in.bad()) return std::nullopt;
    // Only one trailing line feed is removed, so "a\n\n" yields "a\n".
    if (!text.empty() && text.back() == '\n') text.pop_back();
    return text;
}

std::vector<std::string> list_entries(const std::filesystem::path& dir) {
    std::vector<std::string> names;
    std::error_code ec;
    std::filesystem::directory_iterator it(dir, ec);
    if (ec) return names;
    for (const auto& entry : it) names.push_back(entry.path().filename().string());
    // Sorting makes the order fixed, since the directory iterator's order is unspecified.
    std::sort(names.begin(), names.end());
    return names;
}

}  // namespace telvo::wmi
