/*
 * Builds one GTK toplevel window around a WebKit view and connects its page to the core through a
 * script message handler. The constructor installs the bridge script and the optional
 * initialization script, registers a handler that can reply, and then loads the page from the
 * framework's own scheme. Each page message is turned into JSON and handed to
 * BackendHost::on_message, and the answer comes back later through a PendingReply that the reply
 * callback keeps alive. The window actions and evaluate all check window_ or view_, which the
 * destroy handler clears before it calls on_destroy_, so calls made after the native window is
 * gone do nothing. If the web process crashes, the page is loaded again from the kept URI.
 */
#include "platform/webview/gtk/gtk_web_window.h"

#include <cstdio>
#include <memory>
#include <utility>

#include "platform/webview/gtk/main_thread.h"

namespace telvo::webview::gtk {
namespace {

// The handler name must match the detail in the signal name connected in the constructor
// ("...::telvo"), or no message reaches on_script_message.
constexpr const char* kHandler = "telvo";
constexpr const char* kScheme = "telvo";

// The engine's reply object and the script context it answers in. A Responder copy may be the
// last holder and die on a worker thread, so the references are dropped on the main thread.
struct PendingReply {
    // Takes its own reference on the reply and on the message's JavaScript context, so both
    // outlive the signal handler that received them; the answer string must be created in that
    // same context.
    PendingReply(WebKitScriptMessageReply* r, JSCValue* message)
        : reply(webkit_script_message_reply_ref(r)),
          context(JSC_CONTEXT(g_object_ref(jsc_value_get_context(message)))) {}
    // A copy would release the same references twice, so sharing goes through std::shared_ptr
    // instead.
    PendingReply(const PendingReply&) = delete;
    PendingReply& operator=(const PendingReply&) = delete;
    WebKitScriptMessageReply* reply;
    JSCContext* context;
    // The pointers are copied into the task because this object is already gone by the time the
    // task runs on the main loop.
    ~PendingReply() {
        WebKitScriptMessageReply* r = reply;
        JSCContext* c = context;
        post_to_main([r, c] {
            webkit_script_message_reply_unref(r);
            g_object_unref(c);
        });
    }
};

// Injects into the top frame only, before any of the page's own scripts run, with no allow or
// block lists.
WebKitUserScript* document_start_script(const std::string& source) {
    return webkit_user_script_new(source.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                  WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
}

}  // namespace

GtkWebWindow::GtkWebWindow(const WindowConfig& config, WebKitWebContext* web_context,
                           BackendHost& host, std::function<void(GtkWebWindow*)> on_destroy)
    : label_(config.label), host_(host), on_destroy_(std::move(on_destroy)) {
    WebKitUserContentManager* content = webkit_user_content_manager_new();
    // The bridge script is added before the initialization script, so it is injected first.
    WebKitUserScript* bridge = document_start_script(host.bridge_script());
    webkit_user_content_manager_add_script(content, bridge);
    // The content manager keeps its own reference to the script, so the local one is dropped at
    // once.
    webkit_user_script_unref(bridge);
    if (!config.initialization_script.empty()) {
        WebKitUserScript* init = document_start_script(config.initialization_script);
        webkit_user_content_manager_add_script(content, init);
        webkit_user_script_unref(init);
    }
    // Connected before the handler is registered, so the first message cannot arrive before
    // anything is listening.
    g_signal_connect(content, "script-message-with-reply-received::telvo",
                     G_CALLBACK(&GtkWebWindow::on_script_message), this);
    // A null world name registers the handler in the default script world, which is also where the
    // injected scripts run.
    webkit_user_content_manager_register_script_message_handler_with_reply(content, kHandler,
                                                                           nullptr);

    // The web context and the content manager are construct-only properties, so they must be set
    // here at creation.
    view_ = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", web_context,
                                         "user-content-manager", content, nullptr));
    g_object_unref(content);  // the view holds it
    WebKitSettings* settings = webkit_web_view_get_settings(view_);
    // Turns off the inspector and stops page scripts from opening windows on their own.
    webkit_settings_set_enable_developer_extras(settings, FALSE);
    webkit_settings_set_javascript_can_open_windows_automatically(settings, FALSE);

    window_ = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_title(GTK_WINDOW(window_), config.title.c_str());
    const int width = static_cast<int>(config.width);
    const int height = static_cast<int>(config.height);
    gtk_window_set_default_size(GTK_WINDOW(window_), width, height);
    if (!config.resizable) {
        // A fixed window takes its child's request as its size.
        gtk_widget_set_size_request(GTK_WIDGET(view_), width, height);
    }
    gtk_window_set_resizable(GTK_WINDOW(window_), config.resizable);
    gtk_window_set_decorated(GTK_WINDOW(window_), config.decorations);
    if (config.centered) gtk_window_set_position(GTK_WINDOW(window_), GTK_WIN_POS_CENTER);
    if (config.fullscreen) gtk_window_fullscreen(GTK_WINDOW(window_));
    gtk_window_set_focus_on_map(GTK_WINDOW(window_), config.focused);
    gtk_container_add(GTK_CONTAINER(window_), GTK_WIDGET(view_));
    // The destroy handler clears window_ and view_; the crash handler below reloads the page from
    // uri_.
    g_signal_connect(window_, "destroy", G_CALLBACK(&GtkWebWindow::on_window_destroy), this);
    g_signal_connect(view_, "web-process-terminated",
                     G_CALLBACK(&GtkWebWindow::on_web_process_terminated), this);

    // Kept in a member so that a crashed web process can load exactly the same page again.
    uri_ = std::string(kScheme) + "://localhost/" + config.page;
    webkit_web_view_load_uri(view_, uri_.c_str());
    // A window that is not visible is still built and still loading; focus is forced only when the
    // window is shown.
    if (config.visible) {
        gtk_widget_show_all(window_);
        if (config.focused) gtk_window_present(GTK_WINDOW(window_));
    }
}

// Fire-and-forget: no world, source URI, cancellable or callback is given, so results and script
// errors are never seen here.
void GtkWebWindow::evaluate(const std::string& script) {
    if (!view_) return;
    webkit_web_view_evaluate_javascript(view_, script.data(), static_cast<gssize>(script.size()),
                                        nullptr, nullptr, nullptr, nullptr, nullptr);
}

void GtkWebWindow::minimize() {
    if (window_) gtk_window_iconify(GTK_WINDOW(window_));
}

// Asks the window to close the way a user would; if the native window is then destroyed,
// on_window_destroy runs.
void GtkWebWindow::close() {
    if (window_) gtk_window_close(GTK_WINDOW(window_));
}

void GtkWebWindow::start_dragging() {
    if (!window_) return;
    // The request comes from a script message, not an input event: take where the pointer is.
    GdkDisplay* display = gtk_widget_get_display(window_);
    GdkDevice* pointer = gdk_seat_get_pointer(gdk_display_get_default_seat(display));
    if (!pointer) return;
    int x = 0;
    int y = 0;
    // A null screen asks for root-window coordinates, which is what gtk_window_begin_move_drag
    // expects.
    gdk_device_get_position(pointer, nullptr, &x, &y);
    gtk_window_begin_move_drag(GTK_WINDOW(window_), GDK_BUTTON_PRIMARY, x, y, GDK_CURRENT_TIME);
}

void GtkWebWindow::toggle_maximize() {
    if (!window_) return;
    if (gtk_window_is_maximized(GTK_WINDOW(window_))) {
        gtk_window_unmaximize(GTK_WINDOW(window_));
    } else {
        gtk_window_maximize(GTK_WINDOW(window_));
    }
}

gboolean GtkWebWindow::on_script_message(WebKitUserContentManager*, JSCValue* value,
                                         WebKitScriptMessageReply* reply, gpointer self_ptr) {
    auto* self = static_cast<GtkWebWindow*>(self_ptr);
    // Indent 0 gives compact JSON. A value that cannot be serialized gives null, which leaves the
    // body empty for the core to reject.
    char* json = jsc_value_to_json(value, 0);
    std::string body = json ? json : "";
    g_free(json);
    // Shared, so that every copy of the reply callback keeps the reply alive; the last copy to go
    // releases it through PendingReply's destructor.
    auto pending = std::make_shared<PendingReply>(reply, value);
    self->host_.on_message(body, *self, [pending](bool ok, std::string answer) {
        // A leading flag character tells the page which case it got: ok with "42" returns "142",
        // and a rejection "no such command" returns "0no such command".
        const std::string text = (ok ? "1" : "0") + answer;
        GBytes* bytes = g_bytes_new(text.data(), text.size());
        // The string must belong to the context that the message came from.
        JSCValue* result = jsc_value_new_string_from_bytes(pending->context, bytes);
        g_bytes_unref(bytes);
        webkit_script_message_reply_return_value(pending->reply, result);
        g_object_unref(result);
    });
    return TRUE;  // answered later through the kept reply
}

void GtkWebWindow::on_web_process_terminated(WebKitWebView* view,
                                             WebKitWebProcessTerminationReason reason,
                                             gpointer self_ptr) {
    auto* self = static_cast<GtkWebWindow*>(self_ptr);
    // Only the program itself ends a web process on purpose, and it never does so to a shown page.
    if (reason == WEBKIT_WEB_PROCESS_TERMINATED_BY_API || view != self->view_) return;
    // A view whose web process is gone stays blank and deaf for good. What the page shows comes
    // from the program's commands, so a fresh load in a new web process brings it back.
    std::fprintf(stderr, "web view: the page's web process %s; loading the page again\n",
                 reason == WEBKIT_WEB_PROCESS_EXCEEDED_MEMORY_LIMIT ? "exceeded its memory limit"
                                                                    : "crashed");
    std::fflush(stderr);
    webkit_web_view_load_uri(view, self->uri_.c_str());
}

void GtkWebWindow::on_window_destroy(GtkWidget*, gpointer self_ptr) {
    auto* self = static_cast<GtkWebWindow*>(self_ptr);
    // Cleared first, so every method of this object becomes a no-op for the GTK objects now being
    // torn down.
    self->window_ = nullptr;
    self->view_ = nullptr;
    // Runs last, and nothing reads self after it, so the callback may release this object.
    if (self->on_destroy_) self->on_destroy_(self);
}

}  // namespace telvo::webview::gtk
