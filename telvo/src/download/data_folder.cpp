/*
 * Opens the data folder. It normalises the path, creates the parents and the folder itself, and
 * opens the folder without following a symlink in its place. The ownership and mode checks then
 * run on the open descriptor, which is handed out together with the path.
 */
#include "telvo/src/download/data_folder.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <system_error>

#include "common/os_error.h"

namespace telvo {

Result<DataFolder> DataFolder::open(const std::filesystem::path& given) {
    if (given.empty()) return Error{"empty data folder path"};
    // The compiled folder ends with a separator; the folder itself is what precedes it.
    std::filesystem::path path = given.lexically_normal();
    // lexically_normal keeps a trailing separator as an empty filename, so "a/b/" becomes "a/b"
    // here; otherwise the parent would be the folder itself.
    if (!path.has_filename()) path = path.parent_path();
    const std::filesystem::path parent = path.parent_path();
    if (!parent.empty()) {
        std::error_code ec;
        std::filesystem::create_directories(parent, ec);
        if (ec) return Error{"cannot create " + parent.string() + ": " + ec.message()};
    }
    // EEXIST is accepted because what already stands there is judged after opening, where a file
    // or symlink is refused.
    if (::mkdir(path.c_str(), 0700) != 0 && errno != EEXIST) {
        return os_error("cannot create", path, errno);
    }
    // O_NOFOLLOW fails with ELOOP on a symlink and O_DIRECTORY with ENOTDIR on a file; the checks
    // below inspect this descriptor, not the path.
    UniqueFd fd(::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!fd) {
        const int err = errno;
        if (err == ELOOP || err == ENOTDIR) {
            return Error{"not a real folder (symlink or file): " + path.string()};
        }
        return os_error("cannot open", path, err);
    }
    struct stat st {};
    if (::fstat(fd.get(), &st) != 0) return os_error("cannot inspect", path, errno);
    if (st.st_uid != ::geteuid()) return Error{"folder owned by another user: " + path.string()};
    // The mask 07777 includes setuid, setgid and sticky, so any of those bits also leads to fchmod
    // to plain 0700.
    if ((st.st_mode & 07777) != 0700 && ::fchmod(fd.get(), 0700) != 0) {
        return os_error("cannot restrict", path, errno);
    }
    return DataFolder(std::move(fd), path);
}

}  // namespace telvo
