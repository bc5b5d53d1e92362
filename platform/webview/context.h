// The application's compiled configuration, built once before the framework runs and kept by it
// for the whole run.
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "platform/webview/asset_table.h"
#include "platform/webview/cli_matcher.h"

namespace telvo::webview {

// Raw image: 8 bits per channel RGBA, rows top to bottom, width * height * 4 bytes.
struct Icon {
    unsigned width = 0;
    unsigned height = 0;
    std::span<const std::uint8_t> rgba;
};

struct Context {
    std::string product_name;
    std::string version;  // must be a semantic version (major.minor.patch)
    std::string description;
    std::string identifier;
    Icon default_icon;  // given to every window built without an icon of its own
    CliCommand cli;
    AssetTable assets;
};

// True when `text` is a semantic version: MAJOR.MINOR.PATCH without leading zeros, optionally
// followed by "-pre-release" and "+build" parts.
bool is_semantic_version(const std::string& text);

}  // namespace telvo::webview
