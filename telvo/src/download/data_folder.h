// The folder that holds downloaded packages, partial files and unpacked packages.
//
// It is a real folder owned by the current user with mode 0700. A symlink in its place is never
// followed: whoever could plant one could otherwise steer where packages are written and what
// gets started from them.
#pragma once

#include <filesystem>

#include "common/result.h"
#include "common/unique_fd.h"

namespace telvo {

class DataFolder {
  public:
    // Opens `path`, creating it (and missing parents) when it does not exist. Fails when a
    // symlink or anything but a folder stands there, or when another user owns it. Group and
    // other permissions of an existing folder are removed.
    static Result<DataFolder> open(const std::filesystem::path& path);

    // The open folder: files are opened relative to it, so a swapped path cannot redirect them.
    int fd() const { return fd_.get(); }
    const std::filesystem::path& path() const { return path_; }

  private:
    DataFolder(UniqueFd fd, std::filesystem::path path)
        : fd_(std::move(fd)), path_(std::move(path)) {}

    UniqueFd fd_;
    std::filesystem::path path_;
};

}  // namespace telvo
