// Decoding the application icon at build time into raw RGBA for generated C++.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "common/result.h"

namespace telvo::webview::tools {

struct RgbaImage {
    unsigned width = 0;
    unsigned height = 0;
    std::vector<std::uint8_t> pixels;  // RGBA, rows top to bottom
};

// The first image of an icon file (ICO) whose image is stored as PNG. An error for anything
// else (a bitmap-coded image, a damaged file).
Result<RgbaImage> decode_ico_png(std::span<const std::uint8_t> ico);

// A plain stand-in icon (a filled disc) for builds without an icon file.
RgbaImage placeholder_icon(unsigned size);

// Writes a source that defines `telvo::webview::Icon <namespace>::<function>();`.
Status write_icon_source(const RgbaImage& image, const std::string& output_file,
                         const std::string& cpp_namespace, const std::string& function_name);

}  // namespace telvo::webview::tools
