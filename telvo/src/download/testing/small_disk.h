// A small tmpfs mounted on a folder, so that a test can run the disk full; unmounted when
// dropped. Mounting needs root (or a user namespace); tests skip when mounted() is false.
// Test use only.
#pragma once

#include <filesystem>
#include <fstream>
#include <string>

#include "tests/fixtures/tmpfs_mount.h"

namespace telvo::testing {

class SmallDisk {
  public:
    // `size` as tmpfs takes it; "0" mounts one without a limit, which reports no size at all.
    explicit SmallDisk(const std::filesystem::path& where, const std::string& size = "512k")
        : mount_(where, "size=" + size + ",mode=0700") {}
    bool mounted() const { return mount_.mounted(); }
    const std::string& error() const { return mount_.error(); }

    // Fills the disk up to `leave` free bytes.
    void fill(std::size_t leave) {
        std::ofstream filler(mount_.path() / "filler", std::ios::binary);
        const std::string block(4096, 'f');
        while (filler && std::filesystem::space(mount_.path()).available > leave + block.size()) {
            filler << block;
        }
    }
    void free() { std::filesystem::remove(mount_.path() / "filler"); }

  private:
    TmpfsMount mount_;
};

}  // namespace telvo::testing
