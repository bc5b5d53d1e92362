// Finding the companion installer among the files that unpacking a package wrote.
//
// The data folder is walked depth-first, a folder before its contents, the entries of each
// folder in byte order of their names (so the walk does not depend on the file system's own
// listing order), without following symbolic links. The first entry that is a regular file,
// that is one of the files the unpacking wrote, and whose name passes is_bhu_installer_name is
// the installer. A folder that cannot be listed is skipped.
#pragma once

#include <filesystem>
#include <optional>
#include <string_view>
#include <vector>

namespace telvo {

// True when the file name, lower-cased (ASCII letters), contains "brindlehub", ".exe" and
// `offered_version` exactly as given (not lower-cased, so a version with capitals never
// matches, and an empty version matches every name).
bool is_bhu_installer_name(std::string_view file_name, std::string_view offered_version);

// The installer, or nullopt when no entry qualifies. A file counts as written when it is the
// same file (same device and inode) as one of `written`: on this case-sensitive file system
// two names that differ only in letter case are two files, and only the package's own file
// may be started.
std::optional<std::filesystem::path> find_bhu_installer(
    const std::filesystem::path& data_folder, const std::vector<std::filesystem::path>& written,
    std::string_view offered_version);

}  // namespace telvo
