// A small file that only its owner may read or write, replaced as a whole. The radio layer
// keeps its record of the radios' states in one, in a folder only root may write (/run).
#pragma once

#include <sys/stat.h>

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "common/result.h"

namespace telvo::radio {

// Why a file of status `st` is not what replace_owner_only_file writes: a regular file of the
// effective user, with no permission for group or others, and one name. nullopt when it is.
std::optional<std::string_view> why_not_owner_only(const struct stat& st);

// The content of `path` when it is what replace_owner_only_file writes: a regular file (not a
// link, nor a second name of another file) of the effective user that no one else may read or
// write, of at most `limit` bytes. nullopt in every other case, missing file included, which
// the caller treats as no file.
std::optional<std::string> read_owner_only_file(const std::filesystem::path& path,
                                                std::size_t limit);

// Writes `text` to a new owner-only (0600) file beside `path`, created exclusively and so never
// through a link, and renames it over `path`: a reader sees the old file or the new one, never
// a part. Error with the path and the system's reason; the new file is then removed again.
Status replace_owner_only_file(const std::filesystem::path& path, std::string_view text);

// Removes `path` (a link itself, never what it points to). A missing file is no error.
Status remove_owner_only_file(const std::filesystem::path& path);

}  // namespace telvo::radio
