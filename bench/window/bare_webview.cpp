// The reference for the window benchmark: the least a WebKitGTK program needs to show the same
// page in a window of the same size: one GTK window, one web view, a scheme that serves the
// built page folder's files as they are (no compression, no bridge, no state).
//
// Usage: bare_webview <built page folder>
#include <webkit2/webkit2.h>

#include <fstream>
#include <iterator>
#include <string>

namespace {

std::string g_root;  // the page folder; set once in main before the loop runs

void serve(WebKitURISchemeRequest* request, gpointer) {
    std::string path = webkit_uri_scheme_request_get_path(request);
    if (path.empty() || path == "/") path = "/index.html";
    std::ifstream in(g_root + path, std::ios::binary);
    if (!in) in.open(g_root + "/index.html", std::ios::binary);
    std::string body((std::istreambuf_iterator<char>(in)), {});
    GBytes* bytes = g_bytes_new(body.data(), body.size());
    GInputStream* stream = g_memory_input_stream_new_from_bytes(bytes);
    const bool html = path.size() > 5 && path.compare(path.size() - 5, 5, ".html") == 0;
    const bool js = path.size() > 3 && path.compare(path.size() - 3, 3, ".js") == 0;
    const bool css = path.size() > 4 && path.compare(path.size() - 4, 4, ".css") == 0;
    webkit_uri_scheme_request_finish(request, stream, static_cast<gint64>(body.size()),
                                     html  ? "text/html"
                                     : js  ? "text/javascript"
                                     : css ? "text/css"
                                           : nullptr);
    g_object_unref(stream);
    g_bytes_unref(bytes);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) return 2;
    g_root = argv[1];
    if (!gtk_init_check(&argc, &argv)) return 1;
    WebKitWebContext* context = webkit_web_context_get_default();
    webkit_web_context_register_uri_scheme(context, "bare", serve, nullptr, nullptr);
    GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_title(GTK_WINDOW(window), "Telvo");
    gtk_window_set_decorated(GTK_WINDOW(window), FALSE);
    gtk_window_set_position(GTK_WINDOW(window), GTK_WIN_POS_CENTER);
    gtk_window_set_default_size(GTK_WINDOW(window), 560, 315);
    GtkWidget* view = webkit_web_view_new_with_context(context);
    gtk_container_add(GTK_CONTAINER(window), view);
    g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), nullptr);
    webkit_web_view_load_uri(WEBKIT_WEB_VIEW(view), "bare://localhost/index.html");
    gtk_widget_show_all(window);
    gtk_main();
    return 0;
}
