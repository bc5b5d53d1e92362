// telvo's compiled configuration: identity, default window icon, command-line declaration and
// the embedded page.
#pragma once

#include <span>

#include "platform/webview/context.h"

namespace telvo {

// Generated at build time from the built page folder (every file, Brotli-compressed).
std::span<const webview::AssetRecord> embedded_assets();
// Generated at build time from the icon file: 256 x 256 RGBA.
webview::Icon default_window_icon();

// Top level without arguments; subcommand `query` with the flags --bios, --bhu and --all
// (bios and bhu exclude each other).
webview::CliCommand cli_declaration();

// Identity "Telvo" / "0.3.3" / "telvo-vanilla", the icon, the declaration and the asset table.
webview::Context compiled_context();

}  // namespace telvo
