/*
 * Runs the web view on GTK and WebKit. The first create_window initialises everything once: it
 * checks the browser arguments and the user, starts GTK, sets the default icon, and builds one web
 * context whose telvo scheme is served from the application's asset table. Each window stays in
 * windows_ until its close callback removes it in a later main-loop turn, and removing the last
 * one quits the loop that run entered. post hands tasks to the main thread, and an exported
 * factory builds the backend when the caller's ABI matches.
 */
#include "platform/webview/gtk/gtk_backend.h"

#include <unistd.h>

#include <algorithm>
#include <string>

#include "platform/webview/gtk/main_thread.h"

namespace telvo::webview::gtk {
namespace {

constexpr const char* kScheme = "telvo";
constexpr const char* kHost = "localhost";
constexpr const char* kAllowRoot = "--allow-run-as-system";

void set_default_icon(const Icon& icon) {
    // The icon is used only if its size matches packed RGBA, e.g. 16 x 16 needs 1024 bytes;
    // otherwise the default icon is left as it is.
    if (icon.width == 0 || icon.height == 0 ||
        icon.rgba.size() != static_cast<std::size_t>(icon.width) * icon.height * 4) {
        return;
    }
    GBytes* bytes = g_bytes_new_static(icon.rgba.data(), icon.rgba.size());
    // Rows are packed, so the rowstride is width * 4.
    GdkPixbuf* pixbuf =
        gdk_pixbuf_new_from_bytes(bytes, GDK_COLORSPACE_RGB, TRUE, 8, static_cast<int>(icon.width),
                                  static_cast<int>(icon.height), static_cast<int>(icon.width * 4));
    g_bytes_unref(bytes);
    gtk_window_set_default_icon(pixbuf);
    g_object_unref(pixbuf);
}

void fail_request(WebKitURISchemeRequest* request, const std::string& message) {
    GError* error = g_error_new_literal(G_IO_ERROR, G_IO_ERROR_NOT_FOUND, message.c_str());
    webkit_uri_scheme_request_finish_error(request, error);
    g_error_free(error);
}

}  // namespace

Status GtkBackend::initialise(const WindowConfig& config, BackendHost& host) {
    bool allow_root = false;
    // Only the allow-root argument is understood; any other browser argument fails initialisation.
    for (const std::string& arg : config.browser_args) {
        if (arg == kAllowRoot) {
            allow_root = true;
        } else {
            return Error{"unsupported browser argument " + arg};
        }
    }
    if (geteuid() == 0 && !allow_root) {
        return Error{"the web view does not start as root without " + std::string(kAllowRoot)};
    }
    if (!gtk_init_check(nullptr, nullptr)) {
        return Error{"cannot open the display (GTK could not be initialised)"};
    }
    set_default_icon(host.context().default_icon);

    WebKitWebsiteDataManager* data = nullptr;
    if (!config.data_directory.empty()) {
        // A given data directory holds both the site data and the cache.
        data = webkit_website_data_manager_new("base-data-directory", config.data_directory.c_str(),
                                               "base-cache-directory",
                                               config.data_directory.c_str(), nullptr);
    } else {
        data = webkit_website_data_manager_new(nullptr);
    }
    web_context_ = WEBKIT_WEB_CONTEXT(
        g_object_new(WEBKIT_TYPE_WEB_CONTEXT, "website-data-manager", data, nullptr));
    g_object_unref(data);
    // Root may run the view, but its web processes stay confined.
    webkit_web_context_set_sandbox_enabled(web_context_, TRUE);
    // The host is the callback data with no destroy function, so serve_asset reads that same host
    // on every request.
    webkit_web_context_register_uri_scheme(web_context_, kScheme, &GtkBackend::serve_asset, &host,
                                           nullptr);
    WebKitSecurityManager* security = webkit_web_context_get_security_manager(web_context_);
    webkit_security_manager_register_uri_scheme_as_secure(security, kScheme);
    webkit_security_manager_register_uri_scheme_as_cors_enabled(security, kScheme);
    // Set only on success, so a failed initialise is tried again by the next create_window.
    initialised_ = true;
    return Status::success();
}

Status GtkBackend::create_window(const WindowConfig& config, BackendHost& host) {
    if (!initialised_) {
        Status ready = initialise(config, host);
        if (!ready) return ready;
    }
    windows_.push_back(
        std::make_unique<GtkWebWindow>(config, web_context_, host, [this](GtkWebWindow* gone) {
            // Dropped in a later turn: the window's own signal handler is still on the stack.
            post_to_main([this, gone] {
                std::erase_if(windows_, [gone](const auto& w) { return w.get() == gone; });
                // Removing the last window ends gtk_main, which returns from run.
                if (windows_.empty()) gtk_main_quit();
            });
        }));
    return Status::success();
}

void GtkBackend::run() {
    // run returns at once when no window was created.
    if (!windows_.empty()) gtk_main();
}

void GtkBackend::post(std::function<void()> task) { post_to_main(std::move(task)); }

void GtkBackend::evaluate_in_all(const std::string& script) {
    for (const auto& window : windows_) window->evaluate(script);
}

void GtkBackend::serve_asset(WebKitURISchemeRequest* request, gpointer host_ptr) {
    const auto* host = static_cast<const BackendHost*>(host_ptr);
    const std::string uri = webkit_uri_scheme_request_get_uri(request);
    const std::string prefix = std::string(kScheme) + "://" + kHost;
    if (uri.compare(0, prefix.size(), prefix) != 0 ||
        (uri.size() > prefix.size() && uri[prefix.size()] != '/' && uri[prefix.size()] != '?' &&
         uri[prefix.size()] != '#')) {
        fail_request(request, "unknown host in " + uri);
        return;
    }
    Result<AssetResponse> asset = host->context().assets.serve(uri.substr(prefix.size()));
    if (!asset) {
        fail_request(request, asset.error().message);
        return;
    }
    // g_bytes_new copies the body, which lives in the local asset, so the stream stays valid after
    // return.
    GBytes* bytes = g_bytes_new(asset->body.data(), asset->body.size());
    GInputStream* stream = g_memory_input_stream_new_from_bytes(bytes);
    WebKitURISchemeResponse* response =
        webkit_uri_scheme_response_new(stream, static_cast<gint64>(asset->body.size()));
    webkit_uri_scheme_response_set_content_type(response, asset->mime_type.c_str());
    webkit_uri_scheme_response_set_status(response, 200, nullptr);
    webkit_uri_scheme_request_finish_with_response(request, response);
    g_object_unref(response);
    g_object_unref(stream);
    g_bytes_unref(bytes);
}

}  // namespace telvo::webview::gtk

extern "C" __attribute__((visibility("default"))) void telvo_webview_make_backend(
    int abi, std::unique_ptr<telvo::webview::GuiBackend>* out) {
    // A mismatched ABI or a null out leaves *out untouched.
    if (abi != telvo::webview::kGuiBackendAbi || !out) return;
    *out = std::make_unique<telvo::webview::gtk::GtkBackend>();
}
