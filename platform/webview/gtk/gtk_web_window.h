// One native window holding one web view; GTK main thread only.
#pragma once

#include <webkit2/webkit2.h>

#include <functional>
#include <string>

#include "platform/webview/gui_backend.h"

namespace telvo::webview::gtk {

class GtkWebWindow : public WindowControl {
  public:
    // Builds the window and its view in `web_context` and starts loading the page; `on_destroy`
    // runs once the native window is gone.
    GtkWebWindow(const WindowConfig& config, WebKitWebContext* web_context, BackendHost& host,
                 std::function<void(GtkWebWindow*)> on_destroy);
    GtkWebWindow(const GtkWebWindow&) = delete;
    GtkWebWindow& operator=(const GtkWebWindow&) = delete;
    ~GtkWebWindow() override = default;

    const std::string& label() const { return label_; }
    void evaluate(const std::string& script);

    void minimize() override;
    void close() override;
    void start_dragging() override;
    void toggle_maximize() override;

  private:
    static gboolean on_script_message(WebKitUserContentManager* manager, JSCValue* value,
                                      WebKitScriptMessageReply* reply, gpointer self);
    static void on_window_destroy(GtkWidget* widget, gpointer self);
    static void on_web_process_terminated(WebKitWebView* view,
                                          WebKitWebProcessTerminationReason reason, gpointer self);

    std::string label_;
    std::string uri_;  // the page, loaded again when its web process ends
    BackendHost& host_;
    std::function<void(GtkWebWindow*)> on_destroy_;
    GtkWidget* window_ = nullptr;    // owned by GTK's toplevel list
    WebKitWebView* view_ = nullptr;  // owned by window_
};

}  // namespace telvo::webview::gtk
