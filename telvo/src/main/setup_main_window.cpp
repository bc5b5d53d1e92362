#include "telvo/src/main/setup_main_window.h"

#include <csignal>
#include <cstdlib>

#include "telvo/src/main/main_window.h"
#include "telvo/src/utils/check_updates.h"

namespace telvo {

RunMode decide_mode(const Result<webview::CliMatches>& matches) {
    if (!matches || !matches->subcommand) return RunMode::window;
    for (const auto& [name, arg] : matches->subcommand->matches.args) {
        if (arg.occurrences >= 1) return RunMode::command_line;
    }
    return RunMode::window;
}

void print_mask(std::FILE* out, std::uint8_t mask) {
    std::fprintf(out, "%u\n", static_cast<unsigned>(mask));
    std::fflush(out);
}

Status setup_main_window(webview::Application& app, const std::function<std::uint8_t()>& check) {
    if (decide_mode(app.cli_matches()) == RunMode::command_line) {
        // Standard output is inherited from the parent, so there is no console to attach to.
        // A reader that has gone away loses the line, and the exit code stays 0: the write
        // fails instead of raising SIGPIPE.
        std::signal(SIGPIPE, SIG_IGN);
        print_mask(stdout, check());
        // At once: the check's worker threads may still run, and nothing needs cleaning up.
        std::_Exit(0);
    }
    return build_main_window(app);
}

Status setup_main_window(webview::Application& app) {
    return setup_main_window(app, [] { return check_updates(); });
}

}  // namespace telvo
