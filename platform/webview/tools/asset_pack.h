// Packing a built page folder into generated C++: every file, Brotli-compressed, as one record
// of an asset table keyed by its path below the folder ("/index.html").
#pragma once

#include <string>

#include "common/result.h"

namespace telvo::webview::tools {

struct AssetPackOptions {
    std::string input_dir;
    std::string output_file;
    std::string cpp_namespace;  // e.g. "telvo"
    std::string function_name;  // e.g. "embedded_assets"
    int quality = 11;           // Brotli quality 0..11
};

// Writes a source that defines
//   std::span<const telvo::webview::AssetRecord> <namespace>::<function>();
// Skips the work when the folder's files (names, sizes, times) are those of the last run.
// An error when the folder cannot be read, holds no file, or the output cannot be written.
Status pack_assets(const AssetPackOptions& options);

}  // namespace telvo::webview::tools
