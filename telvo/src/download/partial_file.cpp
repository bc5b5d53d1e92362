/*
 * Implements PartialFile: the naming of the final and partial file, opening of the file an attempt
 * writes to, deleting an old partial file, and moving a held final file aside. open_partial_file
 * must come first; it opens the DataFolder once and keeps it, and every later call works relative
 * to its descriptor. set_aside_final keeps the held descriptor across the rename.
 */
#include "telvo/src/download/partial_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>

#include "telvo/src/download/download_limits.h"
#include "telvo/src/download/open_beneath.h"

namespace telvo {
namespace {

void delete_if_stale(const PartialFile& file) {
    struct stat st {};
    // AT_SYMLINK_NOFOLLOW gives a symlink's own times. A missing partial file leaves nothing to
    // delete.
    if (::fstatat(file.folder->fd(), file.partial_name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
        return;
    }
    const auto now = std::chrono::duration_cast<std::chrono::seconds>(
        std::chrono::system_clock::now().time_since_epoch());
    if (partial_is_stale(now.count(), st.st_mtim.tv_sec)) {
        (void)::unlinkat(file.folder->fd(), file.partial_name.c_str(), 0);
    }
}

}  // namespace

// Members are initialised in declaration order. data_folder comes first, so the paths use the
// member, since folder_path has already been moved from.
PartialFile::PartialFile(std::filesystem::path folder_path, const std::string& file_name)
    : data_folder(std::move(folder_path)),
      final_name(file_name),
      partial_name(file_name + std::string(PARTIAL_SUFFIX)),
      final_path(data_folder / final_name),
      partial_path(data_folder / partial_name) {}

std::optional<std::uint64_t> PartialFile::held_size() const {
    struct stat st {};
    if (!file || ::fstat(file.get(), &st) != 0) return std::nullopt;
    return static_cast<std::uint64_t>(st.st_size);
}

void PartialFile::close() {
    // The writer is flushed and dropped before the descriptor it writes to is closed.
    if (writer) (void)writer->flush();
    writer.reset();
    file.reset();
}

bool partial_is_stale(std::int64_t now_secs, std::int64_t mtime_secs) {
    // With a limit of 1,296,000 s, an age of exactly 1,296,000 is not stale and 1,296,001 is.
    // Checking now > mtime first keeps a future mtime from being stale.
    return now_secs > mtime_secs && now_secs - mtime_secs > PARTIAL_MAX_AGE_SECS;
}

bool open_partial_file(PartialFile& file, bool fresh) {
    if (!file.folder) {
        Result<DataFolder> folder = DataFolder::open(file.data_folder);
        if (!folder) return false;
        file.folder.emplace(std::move(*folder));
    }
    // Deleting the partial file that this attempt is writing would lose its bytes and make the
    // final rename fail, so the age rule only applies to a file not held.
    if (!(file.writer && !file.holds_final)) delete_if_stale(file);
    // A held writer is kept as it is, so a second call never truncates or reopens the file.
    if (file.writer) return true;

    // Without O_CREAT this only succeeds for an existing regular final file. Otherwise the partial
    // file is used.
    UniqueFd final_file = open_regular_at(file.folder->fd(), file.final_name.c_str(), O_RDWR, 0600);
    if (final_file) {
        // Written after its current bytes, matching the Range asked for; never from its start.
        if (::lseek(final_file.get(), 0, SEEK_END) < 0) return false;
        file.file = std::move(final_file);
        file.holds_final = true;
    } else {
        // O_APPEND makes every write go to the current end, continuing the bytes already there.
        const int mode = fresh ? O_TRUNC : O_APPEND;
        UniqueFd partial = open_regular_at(file.folder->fd(), file.partial_name.c_str(),
                                           O_RDWR | O_CREAT | mode, 0600);
        if (!partial) return false;
        file.file = std::move(partial);
        file.holds_final = false;
    }
    file.writer.emplace(file.file.get(), WRITE_BUFFER_SIZE);
    return true;
}

bool set_aside_final(PartialFile& file) {
    if (!file.file) return false;
    if (!file.holds_final) return true;
    // The open descriptor keeps pointing at the renamed file, so the writer goes on without
    // reopening. An existing partial file under the target name is replaced.
    if (::renameat(file.folder->fd(), file.final_name.c_str(), file.folder->fd(),
                   file.partial_name.c_str()) != 0) {
        return false;
    }
    file.holds_final = false;
    return true;
}

}  // namespace telvo
