// telvo's one window: small, frameless, fixed size, centred, showing the embedded start page.
#pragma once

#include <string>

#include "common/result.h"
#include "platform/webview/application.h"
#include "platform/webview/window_config.h"

namespace telvo {

// Runs in every document before its own scripts: no context menu, and the keys that would
// reload the page (F5, Control+R, Meta+R) do nothing.
inline constexpr const char* kMainWindowInitScript =
    "document.addEventListener('contextmenu', e => {e.preventDefault();}); "
    "document.addEventListener('keydown', function(event) {if (event.key === 'F5' || "
    "(event.ctrlKey && event.key === 'r') || (event.metaKey && event.key === 'r')) "
    "{event.preventDefault();}});";

// The window's settings; `data_folder` holds the web view's own data.
webview::WindowConfig main_window_config(const std::string& data_folder);

// Builds the window with its web view, which loads "index.html" from the embedded page. The
// framework's error when the window or view cannot be made (no display, for instance).
Status build_main_window(webview::Application& app);

}  // namespace telvo
