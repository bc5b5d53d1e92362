// The GTK 3 / WebKitGTK 4.1 backend of the framework; lives in the GUI module.
#pragma once

#include <webkit2/webkit2.h>

#include <memory>
#include <vector>

#include "platform/webview/gtk/gtk_web_window.h"
#include "platform/webview/gui_backend.h"

namespace telvo::webview::gtk {

class GtkBackend : public GuiBackend {
  public:
    GtkBackend() = default;
    // Trivial on purpose: the last owner may let go on any thread, after the loop has ended.
    ~GtkBackend() override = default;

    Status create_window(const WindowConfig& config, BackendHost& host) override;
    void run() override;
    void post(std::function<void()> task) override;
    void evaluate_in_all(const std::string& script) override;

  private:
    Status initialise(const WindowConfig& config, BackendHost& host);
    static void serve_asset(WebKitURISchemeRequest* request, gpointer host);

    bool initialised_ = false;
    WebKitWebContext* web_context_ = nullptr;  // lives for the process
    std::vector<std::unique_ptr<GtkWebWindow>> windows_;
};

}  // namespace telvo::webview::gtk
