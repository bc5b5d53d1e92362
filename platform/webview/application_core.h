// The framework core behind `Application`: it owns the context, the managed state, the event
// queue and (once loaded) the GUI backend, and it answers the page's messages. GUI-free.
#pragma once

#include <atomic>
#include <memory>
#include <string>
#include <vector>

#include "platform/webview/application.h"
#include "platform/webview/event_queue.h"
#include "platform/webview/gui_backend.h"

namespace telvo::webview {

class ApplicationCore : public BackendHost, public std::enable_shared_from_this<ApplicationCore> {
  public:
    ApplicationCore(Context context, std::vector<std::string> args, ManagedState state,
                    CommandHandler handler, BackendFactory make_backend);
    ~ApplicationCore() override;

    // BackendHost
    const Context& context() const override { return context_; }
    const std::string& bridge_script() const override { return bridge_script_; }
    void on_message(const std::string& body_json, WindowControl& window, ReplyFn reply) override;

    Result<CliMatches> cli_matches() const;
    AppHandlePtr handle();
    Status create_window(const WindowConfig& config);
    bool has_window() const { return window_count_ > 0; }
    // Runs the event loop; returns when the last window has closed.
    void run_loop();
    // Takes every queued event to the page; GUI thread.
    void drain_events();
    bool emit(std::string_view event, std::string payload_json);

  private:
    void wake();

    Context context_;
    std::vector<std::string> args_;
    ManagedState state_;
    CommandHandler handler_;
    BackendFactory make_backend_;
    std::string bridge_script_;
    EventQueue events_;
    std::unique_ptr<GuiBackend> backend_;
    std::atomic<GuiBackend*> live_backend_{nullptr};
    int window_count_ = 0;
    AppHandlePtr handle_;
};

}  // namespace telvo::webview
