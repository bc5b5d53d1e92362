/*
 * Checks, reads, replaces and removes owner-only files. why_not_owner_only is the one test that
 * the reader applies to a file it has opened. Replacing writes a temporary file beside the target
 * and renames it over the target, and NewFile unlinks that temporary file on every early return.
 * Reading takes only files that pass the test and fit the limit.
 */
#include "platform/radio/owner_only_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <utility>

#include "common/os_error.h"
#include "common/unique_fd.h"

namespace telvo::radio {

namespace {

namespace fs = std::filesystem;

// The new file of a replacement, removed unless it took the place of the old one.
class NewFile {
  public:
    explicit NewFile(std::string path) : path_(std::move(path)) {}
    NewFile(const NewFile&) = delete;
    NewFile& operator=(const NewFile&) = delete;
    ~NewFile() {
        if (!path_.empty()) ::unlink(path_.c_str());
    }
    // An empty path marks the file as kept, so the destructor then unlinks nothing.
    void keep() { path_.clear(); }

  private:
    std::string path_;
};

bool write_all(int fd, std::string_view text) {
    while (!text.empty()) {
        const ssize_t n = ::write(fd, text.data(), text.size());
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return false;
        if (n == 0) {
            // errno is set so that the caller's os_error reports EIO for a write that took no
            // byte.
            errno = EIO;
            return false;
        }
        text.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

}  // namespace

std::optional<std::string_view> why_not_owner_only(const struct stat& st) {
    if (!S_ISREG(st.st_mode)) return "is not a file";
    if (st.st_uid != ::geteuid()) return "belongs to another user";
    if ((st.st_mode & (S_IRWXG | S_IRWXO)) != 0) return "may be used by its group or others";
    if (st.st_nlink != 1) return "has more than one name";
    return std::nullopt;
}

std::optional<std::string> read_owner_only_file(const fs::path& path, std::size_t limit) {
    // Non-blocking, so that a FIFO put in its place cannot hold the caller.
    UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK));
    if (!fd.valid()) return std::nullopt;
    struct stat st {};
    if (::fstat(fd.get(), &st) != 0) return std::nullopt;
    // The test runs on the status of the opened descriptor, so it concerns the same file that is
    // then read.
    if (why_not_owner_only(st) || st.st_size < 0 || static_cast<std::size_t>(st.st_size) > limit) {
        return std::nullopt;
    }
    // One byte more than `limit` is read so that growth since fstat shows: with limit 10, an
    // eleventh byte means the file is too long.
    std::string text(limit + 1, '\0');
    std::size_t used = 0;
    while (used < text.size()) {
        const ssize_t n = ::read(fd.get(), text.data() + used, text.size() - used);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return std::nullopt;
        if (n == 0) break;
        used += static_cast<std::size_t>(n);
    }
    if (used > limit) return std::nullopt;  // it grew since fstat
    text.resize(used);
    return text;
}

Status replace_owner_only_file(const fs::path& path, std::string_view text) {
    // The new file shares the target's folder, so rename replaces the target within one
    // filesystem; for /run/x it is /run/.x.XXXXXX.
    std::string name = (path.parent_path() / ("." + path.filename().string() + ".XXXXXX")).string();
    // mkostemp creates the file 0600 with O_EXCL: an existing name, a link included, fails.
    UniqueFd fd(::mkostemp(name.data(), O_CLOEXEC));
    if (!fd.valid()) return os_error("create a file beside", path, errno);
    NewFile created(name);
    if (::fchmod(fd.get(), S_IRUSR | S_IWUSR) != 0) return os_error("chmod", name, errno);
    if (!write_all(fd.get(), text)) return os_error("write", name, errno);
    // The content reaches the disk before the rename, so `path` never names a file with unwritten
    // content.
    if (::fsync(fd.get()) != 0) return os_error("fsync", name, errno);
    // release() hands the descriptor over so that an error from close is reported.
    if (::close(fd.release()) != 0) return os_error("close", name, errno);
    if (::rename(name.c_str(), path.c_str()) != 0) return os_error("rename over", path, errno);
    created.keep();
    return Status::success();
}

Status remove_owner_only_file(const fs::path& path) {
    if (::unlink(path.c_str()) != 0 && errno != ENOENT) return os_error("remove", path, errno);
    return Status::success();
}

}  // namespace telvo::radio
