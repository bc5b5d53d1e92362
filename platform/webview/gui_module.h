// Loading the GUI module (a shared object) on first use.
#pragma once

#include <memory>
#include <string>

#include "common/result.h"
#include "platform/webview/gui_backend.h"

namespace telvo::webview {

class GuiModule {
  public:
    GuiModule() = default;
    GuiModule(const GuiModule&) = delete;
    GuiModule& operator=(const GuiModule&) = delete;

    // Loads `path` (a name is looked up on the program's library search path) and makes its
    // backend. The module stays loaded for the rest of the process: a GUI toolkit cannot be
    // unloaded safely. An error with the loader's message when it cannot be loaded, lacks the
    // factory or was built for another interface.
    Result<std::unique_ptr<GuiBackend>> load(const std::string& path);
};

}  // namespace telvo::webview
