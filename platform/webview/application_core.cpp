/*
 * Drives one application: it makes the GUI backend at the first window, carries events from any
 * thread to the page, and answers the page's messages. The event queue is built with wake as its
 * callback. Once a backend is live, wake posts a task to the GUI thread that drains the queue into
 * one script, evaluated in every window. In on_message, window actions are done and answered at
 * once, while invocations go to the command handler, whose answer is posted back to the GUI
 * thread. live_backend_ is the atomic copy of the backend that other threads read; it is set after
 * a window exists and cleared when the loop ends.
 */
#include "platform/webview/application_core.h"

#include <utility>

#include "platform/webview/bridge_script.h"
#include "platform/webview/page_message.h"

namespace telvo::webview {
namespace {

constexpr const char* kMessageHandler = "telvo";

// Emits through the core while it lives; afterwards (or once the queue closed) refuses.
class CoreAppHandle : public AppHandle {
  public:
    explicit CoreAppHandle(std::weak_ptr<ApplicationCore> core) : core_(std::move(core)) {}
    bool emit_all(std::string_view event, std::string payload_json) override {
        // A handle kept past the core's life returns false instead of touching a destroyed object.
        // The lock keeps the core alive for the length of the emit.
        std::shared_ptr<ApplicationCore> core = core_.lock();
        return core && core->emit(event, std::move(payload_json));
    }

  private:
    std::weak_ptr<ApplicationCore> core_;
};

}  // namespace

ApplicationCore::ApplicationCore(Context context, std::vector<std::string> args, ManagedState state,
                                 CommandHandler handler, BackendFactory make_backend)
    : context_(std::move(context)),
      args_(std::move(args)),
      state_(std::move(state)),
      handler_(std::move(handler)),
      make_backend_(std::move(make_backend)),
      bridge_script_(webview::bridge_script(kMessageHandler)),
      events_([this] { wake(); }) {}

// Closing here as well as in run_loop covers a core whose hook failed, where run_loop never ran.
ApplicationCore::~ApplicationCore() { events_.close(); }

Result<CliMatches> ApplicationCore::cli_matches() const {
    return match_cli(context_.cli, context_.version, args_);
}

AppHandlePtr ApplicationCore::handle() {
    // Made once and cached, so every caller shares the same handle, which holds only a weak
    // reference to this core.
    if (!handle_) handle_ = std::make_shared<CoreAppHandle>(weak_from_this());
    return handle_;
}

Status ApplicationCore::create_window(const WindowConfig& config) {
    // Later windows reuse the backend made for the first one. A failed load leaves backend_ empty,
    // so the next call tries again.
    if (!backend_) {
        if (!make_backend_) return Error{"no GUI backend"};
        Result<std::unique_ptr<GuiBackend>> loaded = make_backend_();
        if (!loaded) return loaded.error();
        backend_ = std::move(*loaded);
    }
    Status made = backend_->create_window(config, *this);
    if (!made) return made;
    ++window_count_;
    // Published only after a window exists. The release order makes a thread that loads it in wake
    // see a finished backend.
    live_backend_.store(backend_.get(), std::memory_order_release);
    // Events queued before the first window existed reach its page too.
    wake();
    return Status::success();
}

void ApplicationCore::run_loop() {
    // With no window the loop is skipped and run returns at once.
    if (backend_ && window_count_ > 0) backend_->run();
    // Cleared first so that wake stops posting to the finished loop. Closing the queue then makes
    // every later emit return false, as the tests expect.
    live_backend_.store(nullptr, std::memory_order_release);
    events_.close();
}

bool ApplicationCore::emit(std::string_view event, std::string payload_json) {
    return events_.push(std::string(event), std::move(payload_json));
}

void ApplicationCore::wake() {
    GuiBackend* backend = live_backend_.load(std::memory_order_acquire);
    if (!backend) return;
    // The posted task holds only a weak pointer, so it does nothing if it runs after the core is
    // gone.
    std::weak_ptr<ApplicationCore> weak = weak_from_this();
    backend->post([weak] {
        if (auto core = weak.lock()) core->drain_events();
    });
}

void ApplicationCore::drain_events() {
    // Every queued event goes into one script: three ticks emitted between turns reach the page as
    // a single array. Nothing is evaluated when dispatch_script gives empty text.
    std::string script = dispatch_script(events_.take_all());
    if (!script.empty() && backend_) backend_->evaluate_in_all(script);
}

void ApplicationCore::on_message(const std::string& body_json, WindowControl& window,
                                 ReplyFn reply) {
    Result<PageMessage> message = parse_page_message(body_json);
    if (!message) {
        reply(false, message.error().message);
        return;
    }
    // A window action is answered with JSON null once done. An unknown action is rejected without
    // touching the window.
    if (message->kind == PageMessage::Kind::window) {
        const std::string& action = message->name;
        if (action == "minimize") {
            window.minimize();
        } else if (action == "close") {
            window.close();
        } else if (action == "startDragging") {
            window.start_dragging();
        } else if (action == "toggleMaximize") {
            window.toggle_maximize();
        } else {
            reply(false, "unknown window call " + action);
            return;
        }
        reply(true, "null");
        return;
    }
    if (!handler_) {
        reply(false, "command " + message->name + " not found");
        return;
    }
    // The answer may come from any thread; the reply itself must run on the GUI thread.
    GuiBackend* backend = backend_.get();
    std::weak_ptr<ApplicationCore> weak = weak_from_this();
    Responder responder([backend, weak, reply = std::move(reply)](bool ok, std::string value) {
        auto core = weak.lock();
        if (!core || !backend) return;
        // reply is copied into the posted task, so the Responder can be called from a worker
        // thread while the reply still runs on the GUI thread.
        backend->post([reply, ok, value = std::move(value)] { reply(ok, value); });
    });
    // handle() creates the shared handle here if the hook never asked for one.
    handler_(Invocation{message->name, handle(), responder, state_});
}

}  // namespace telvo::webview
