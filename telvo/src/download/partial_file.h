// The file an attempt writes a package into: the partial file (final name + ".unconfirmed"),
// or the final file when a finished package is already there.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

#include "common/unique_fd.h"
#include "telvo/src/download/buffered_file_writer.h"
#include "telvo/src/download/data_folder.h"

namespace telvo {

inline constexpr std::string_view PARTIAL_SUFFIX = ".unconfirmed";

struct PartialFile {
    // `file_name` is the package's file name (see url_file_name); `data_folder` where it lives.
    PartialFile(std::filesystem::path data_folder, const std::string& file_name);

    std::filesystem::path data_folder;
    std::string final_name;    // relative to the data folder
    std::string partial_name;  // final_name + PARTIAL_SUFFIX
    std::filesystem::path final_path;
    std::filesystem::path partial_path;

    // Opened by the first open_partial_file that gets that far; files are opened relative to it.
    std::optional<DataFolder> folder;
    // The file held, and its writer; both empty until a file is open.
    UniqueFd file;
    std::optional<BufferedFileWriter> writer;
    // The file held is the final file rather than the partial file.
    bool holds_final = false;

    bool has_writer() const { return writer.has_value(); }
    // Size of the file held (buffered bytes excluded); nullopt without a file or on error.
    std::optional<std::uint64_t> held_size() const;
    // Flushes the writer and closes the file held; errors are ignored.
    void close();
};

// True when a file last written at `mtime_secs` is older than PARTIAL_MAX_AGE_SECS at
// `now_secs` (both whole seconds). A time in the future is never stale.
bool partial_is_stale(std::int64_t now_secs, std::int64_t mtime_secs);

// Makes sure a file is held. First deletes a stale partial file (unless it is the file held).
// Then, without a writer: holds the final file when one exists (read-write, writing after its
// current bytes), else the partial file, created when missing: appended to when `fresh` is
// false, emptied when `fresh` is true. Returns true when a writer is present afterwards.
// Files are never opened through a symlink.
bool open_partial_file(PartialFile& file, bool fresh);

// When the final file is held, gives it the partial name so that bytes added to it never sit
// under the final name before they pass the check. True when the partial file is held now.
bool set_aside_final(PartialFile& file);

}  // namespace telvo
