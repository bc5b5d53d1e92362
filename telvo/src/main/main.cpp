// telvo: started by the companion service; answers `telvo query ...` with the update mask or
// opens the window with the embedded page.
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "platform/process/processes.h"
#include "platform/process/standard_descriptors.h"
#include "platform/webview/application.h"
#include "telvo/src/commands/app_state.h"
#include "telvo/src/commands/command_dispatch.h"
#include "telvo/src/main/compiled_context.h"
#include "telvo/src/main/launch_rules.h"
#include "telvo/src/main/setup_main_window.h"

int main(int argc, char** argv) {
    using namespace telvo;
    // Before anything is opened: a closed standard output must not become the update server's
    // connection.
    process::occupy_closed_standard_descriptors();
    {
        std::shared_ptr<process::Processes> processes = process::system_processes();
        if (!launch_allowed(*processes)) return 0;
    }
    std::shared_ptr<AppState> state = make_app_state(make_stop_channels());

    webview::AppBuilder builder;
    builder.setup([](webview::Application& app) { return setup_main_window(app); })
        .manage(state)
        .invoke_handler([](webview::Invocation inv) { command_dispatch(std::move(inv)); });
    const Status run =
        builder.run(compiled_context(), std::vector<std::string>(argv + 1, argv + argc));
    if (!run) {
        std::fprintf(stderr, "error while running telvo application: %s\n",
                     run.error().message.c_str());
        return 1;
    }
    return 0;
}
