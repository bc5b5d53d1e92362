// Unpacks arbitrary bytes as a package into a temporary data folder. Beyond not crashing, the
// unpacking must never create anything outside the data folder, and every file it lists must lie
// inside it.
#include <stdlib.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "telvo/src/download/unzip_package.h"

namespace {

namespace fs = std::filesystem;

const fs::path& work_dir() {
    static const fs::path dir = [] {
        std::string pattern = (fs::temp_directory_path() / "fuzz-unzip-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr) std::abort();
        return fs::path(pattern);
    }();
    return dir;
}

bool inside(const fs::path& path, const fs::path& folder) {
    const std::string p = path.lexically_normal().string();
    const std::string f = folder.lexically_normal().string() + "/";
    return p.starts_with(f);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const fs::path& dir = work_dir();
    const fs::path package = dir / "package.zip";
    const fs::path folder = dir / "data";
    fs::remove_all(folder);
    {
        std::ofstream out(package, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    const telvo::UnzipResult result = telvo::unzip_package(package, folder);
    for (const fs::path& written : result.written) {
        if (!inside(written, folder)) std::abort();
    }
    for (const auto& entry : fs::directory_iterator(dir)) {
        if (entry.path() != package && entry.path() != folder) {
            std::fprintf(stderr, "written outside the data folder: %s\n", entry.path().c_str());
            std::abort();
        }
    }
    return 0;
}
