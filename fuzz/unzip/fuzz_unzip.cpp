// Unpacks arbitrary bytes as a package into a temporary data folder that holds the package
// itself, as the companion package lies in the folder it is unpacked into. Beyond not crashing,
// the unpacking must never create anything outside the data folder, every file it lists must lie
// inside it, and the package must keep its bytes.
#include <stdlib.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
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

std::string read_file(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const fs::path& dir = work_dir();
    const fs::path folder = dir / "data";
    // The name the seed corpus uses for entries that aim at the package.
    const fs::path package = folder / "package.zip";
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    fs::remove_all(folder);
    fs::create_directory(folder);
    std::ofstream(package, std::ios::binary) << bytes;

    const telvo::UnzipResult result = telvo::unzip_package(package, folder);
    for (const fs::path& written : result.written) {
        if (!inside(written, folder)) std::abort();
    }
    for (const auto& entry : fs::directory_iterator(dir)) {
        if (entry.path() != folder) {
            std::fprintf(stderr, "written outside the data folder: %s\n", entry.path().c_str());
            std::abort();
        }
    }
    if (read_file(package) != bytes) {
        std::fprintf(stderr, "the package was changed by its own unpacking\n");
        std::abort();
    }
    return 0;
}
