// Where a target's package and the firmware installer lie in the data folder.
//
// The package's file name is the last component of the server record's path: "/" and "\" both
// separate, empty and "." components count for nothing, and a last component ".." (or none at
// all) means the record names no file. The downloader leaves the finished package under that
// name, so the upgrade commands look for it there.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace telvo {

// The file name a record's path names, or nullopt when it names none. A name holding a NUL byte
// is refused as well: no file system call could use it faithfully.
std::optional<std::string> package_file_name(std::string_view record_path);

// `data_folder` joined with package_file_name(record_path), or nullopt without a file name.
std::optional<std::filesystem::path> package_path(const std::filesystem::path& data_folder,
                                                  std::string_view record_path);

// The firmware installer's file name: the package name cut twice after its stem, then ".exe"
// appended ("fw.1.07.bin" gives "fw.1.exe", ".bin" gives ".bin.exe"). A name without a "." and a
// name whose only "." is its first character are their own stem.
std::string firmware_installer_name(std::string_view package_name);

// The package path with its file name replaced by firmware_installer_name of it.
std::filesystem::path firmware_installer_path(const std::filesystem::path& package);

}  // namespace telvo
