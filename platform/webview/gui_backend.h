// The seam between the GUI-free framework core and the module that holds the GUI toolkit.
//
// The core loads the module only when the application builds its first window, so a run that
// never shows a window never loads (or initialises) the toolkit. The module implements
// `GuiBackend`; the core implements `BackendHost` and answers for assets and page messages.
// The module exports one C function, `telvo_webview_make_backend`, that fills a
// std::unique_ptr<GuiBackend>. Both sides are built from the same sources, so the C++ types
// agree; `kGuiBackendAbi` guards against a stale module.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "common/result.h"
#include "platform/webview/asset_table.h"
#include "platform/webview/context.h"
#include "platform/webview/window_config.h"

namespace telvo::webview {

inline constexpr int kGuiBackendAbi = 1;

// Window calls that the page may make; run on the GUI thread.
class WindowControl {
  public:
    virtual ~WindowControl() = default;
    virtual void minimize() = 0;
    virtual void close() = 0;
    virtual void start_dragging() = 0;
    virtual void toggle_maximize() = 0;
};

// Answers one page message; called once, on the GUI thread. ok: the value is the answer's JSON
// text; otherwise the rejection text.
using ReplyFn = std::function<void(bool ok, std::string value)>;

// Implemented by the core; every call is made on the GUI thread.
class BackendHost {
  public:
    virtual ~BackendHost() = default;
    virtual const Context& context() const = 0;
    // The framework's bridge script, injected before the window's own initialization script.
    virtual const std::string& bridge_script() const = 0;
    virtual void on_message(const std::string& body_json, WindowControl& window, ReplyFn reply) = 0;
};

class GuiBackend {
  public:
    virtual ~GuiBackend() = default;
    // Initialises the toolkit (needs a display) and builds the window with its web view, which
    // starts loading its page. An error when there is no display, or the window or its view
    // cannot be made.
    virtual Status create_window(const WindowConfig& config, BackendHost& host) = 0;
    // Runs the event loop until the last window has closed.
    virtual void run() = 0;
    // Runs `task` on the GUI thread in a later loop turn. Callable from any thread.
    virtual void post(std::function<void()> task) = 0;
    // Evaluates `script` in every window's page; GUI thread only.
    virtual void evaluate_in_all(const std::string& script) = 0;
};

}  // namespace telvo::webview

extern "C" {
// Filled by the module: `out` receives a new backend when `abi` matches kGuiBackendAbi.
using TelvoMakeBackendFn = void (*)(int abi, std::unique_ptr<telvo::webview::GuiBackend>* out);
}
