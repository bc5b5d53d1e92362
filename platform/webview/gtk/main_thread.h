// Handing work to the GTK main thread from any thread.
#pragma once

#include <glib.h>

#include <functional>
#include <memory>

namespace telvo::webview::gtk {

// Runs `task` on the default main context in a later loop turn. Callable from any thread.
inline void post_to_main(std::function<void()> task, int priority = G_PRIORITY_DEFAULT) {
    using Task = std::function<void()>;
    auto owned = std::make_unique<Task>(std::move(task));
    g_idle_add_full(
        priority,
        [](gpointer data) -> gboolean {
            (*static_cast<Task*>(data))();
            return G_SOURCE_REMOVE;
        },
        owned.release(), [](gpointer data) { std::unique_ptr<Task>(static_cast<Task*>(data)); });
}

}  // namespace telvo::webview::gtk
