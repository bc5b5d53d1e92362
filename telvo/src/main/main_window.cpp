#include "telvo/src/main/main_window.h"

#include "telvo/src/utils/settings.h"

namespace telvo {

webview::WindowConfig main_window_config(const std::string& data_folder) {
    webview::WindowConfig config;
    config.label = "core";
    config.page = "index.html";
    config.title = "Telvo";
    config.width = 560.0;
    config.height = 315.0;
    config.resizable = false;
    config.centered = true;
    config.fullscreen = false;
    config.decorations = false;
    config.initialization_script = kMainWindowInitScript;
    config.data_directory = data_folder;
    config.browser_args = {"--allow-run-as-system"};
    return config;
}

Status build_main_window(webview::Application& app) {
    // The window manager draws the shadow of an undecorated window itself; there is no frame to
    // extend into the client area here.
    return app.create_window(main_window_config(std::string(DATA_FOLDER)));
}

}  // namespace telvo
