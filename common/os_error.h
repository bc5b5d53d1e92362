// The error of a failed system call on a path: "<what> <path>: <the system's reason>".
#pragma once

#include <cstring>
#include <filesystem>
#include <string>
#include <string_view>

#include "common/result.h"

namespace telvo {

inline Error os_error(std::string_view what, const std::filesystem::path& path, int err) {
    return Error{std::string(what) + " " + path.string() + ": " + std::strerror(err)};
}

}  // namespace telvo
