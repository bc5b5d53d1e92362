// telvo-test-server: the scriptable update server as a program, for whole-program tests and
// the demo. Listens on 127.0.0.1 only and runs until SIGINT or SIGTERM.
//
//   telvo-test-server --root DIR [--port 2080] [--log FILE] [--script FILE] [--post PATH=FILE]...
//
// Prints "listening on 127.0.0.1:<port>" once it accepts connections (useful with --port 0).
#include <signal.h>

#include <charconv>
#include <cstdlib>
#include <iostream>
#include <string>
#include <string_view>
#include <vector>

#include "tests/update_server/update_server.h"

namespace {

constexpr std::string_view kUsage =
    "usage: telvo-test-server --root DIR [--port N] [--log FILE] [--script FILE] "
    "[--post PATH=FILE]...\n";

int usage_error(std::string_view message) {
    std::cerr << "telvo-test-server: " << message << "\n" << kUsage;
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    using telvo::testing::UpdateServer;
    UpdateServer::Options options;
    options.port = 2080;
    std::vector<std::pair<std::string, std::string>> posts;
    const std::vector<std::string_view> args(argv + 1, argv + argc);
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string_view flag = args[i];
        if (flag == "--help") {
            std::cout << kUsage;
            return 0;
        }
        if (i + 1 >= args.size()) return usage_error("missing value for " + std::string(flag));
        const std::string_view value = args[++i];
        if (flag == "--root") {
            options.root = value;
        } else if (flag == "--port") {
            const auto [p, ec] =
                std::from_chars(value.data(), value.data() + value.size(), options.port);
            if (ec != std::errc{} || p != value.data() + value.size()) {
                return usage_error("bad port " + std::string(value));
            }
        } else if (flag == "--log") {
            options.log_file = value;
        } else if (flag == "--script") {
            options.script_file = value;
        } else if (flag == "--post") {
            const auto eq = value.find('=');
            if (eq == std::string_view::npos) return usage_error("--post wants PATH=FILE");
            posts.emplace_back(value.substr(0, eq), value.substr(eq + 1));
        } else {
            return usage_error("unknown flag " + std::string(flag));
        }
    }
    if (options.root.empty()) return usage_error("--root is required");

    // Block the stop signals before any thread starts so that only sigwait sees them.
    sigset_t stop_signals;
    sigemptyset(&stop_signals);
    sigaddset(&stop_signals, SIGINT);
    sigaddset(&stop_signals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &stop_signals, nullptr);

    auto server = UpdateServer::start(options);
    if (!server) {
        std::cerr << "telvo-test-server: " << server.error().message << "\n";
        return 1;
    }
    for (const auto& [path, file] : posts) (*server)->answer_post(path, file);
    std::cout << "listening on 127.0.0.1:" << (*server)->port() << std::endl;
    int signal_number = 0;
    sigwait(&stop_signals, &signal_number);
    (*server)->stop();
    return 0;
}
