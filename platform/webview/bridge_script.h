// The page side of the bridge: the script the framework injects at document start, before any
// other script, defining `window.__TELVO__` (see README.md for the calls it offers).
#pragma once

#include <string>

namespace telvo::webview {

// `handler_name` is the script message handler the page posts to.
std::string bridge_script(const std::string& handler_name);

}  // namespace telvo::webview
