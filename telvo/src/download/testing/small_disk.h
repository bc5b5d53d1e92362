// A small tmpfs mounted on a folder, so that a test can run the disk full; unmounted when
// dropped. Mounting needs root (or a user namespace); tests skip when mounted() is false.
// Test use only.
#pragma once

#include <sys/mount.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

namespace telvo::testing {

class SmallDisk {
  public:
    // `size` as tmpfs takes it; "0" mounts one without a limit, which reports no size at all.
    explicit SmallDisk(const std::filesystem::path& where, const std::string& size = "512k")
        : path_(where) {
        std::filesystem::create_directories(where);
        const std::string options = "size=" + size + ",mode=0700";
        mounted_ = ::mount("tmpfs", where.c_str(), "tmpfs", 0, options.c_str()) == 0;
        if (!mounted_) error_ = std::strerror(errno);
    }
    ~SmallDisk() {
        if (mounted_) ::umount2(path_.c_str(), MNT_DETACH);
    }
    SmallDisk(const SmallDisk&) = delete;
    SmallDisk& operator=(const SmallDisk&) = delete;
    bool mounted() const { return mounted_; }
    const std::string& error() const { return error_; }

    // Fills the disk up to `leave` free bytes.
    void fill(std::size_t leave) {
        std::ofstream filler(path_ / "filler", std::ios::binary);
        const std::string block(4096, 'f');
        while (filler && std::filesystem::space(path_).available > leave + block.size()) {
            filler << block;
        }
    }
    void free() { std::filesystem::remove(path_ / "filler"); }

  private:
    std::filesystem::path path_;
    bool mounted_ = false;
    std::string error_;
};

}  // namespace telvo::testing
