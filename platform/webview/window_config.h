// How one window of the application is built. Plain data, no GUI library: the setup hook fills
// it, and the GUI module turns it into a native window and web view in one step.
#pragma once

#include <string>
#include <vector>

namespace telvo::webview {

struct WindowConfig {
    std::string label = "main";
    // A page of the application's own asset table, relative to its root ("index.html").
    std::string page = "index.html";
    std::string title;
    double width = 800.0;  // inner (client) size in logical pixels
    double height = 600.0;
    bool resizable = true;
    bool centered = false;
    bool fullscreen = false;
    bool decorations = true;
    bool visible = true;
    bool focused = true;
    // Runs in every document the view loads, before the document's own scripts (after the
    // framework's bridge script).
    std::string initialization_script;
    // Folder of the web view's own data (storage, caches); empty keeps the engine's default.
    std::string data_directory;
    // Browser arguments. Understood: "--allow-run-as-system" (the view may start while the
    // process runs as root; the engine's web-process sandbox stays on). Others fail the build.
    std::vector<std::string> browser_args;
};

}  // namespace telvo::webview
