// The setup hook: decides whether this run answers the command line or opens the window.
#pragma once

#include <cstdint>
#include <cstdio>
#include <functional>

#include "common/result.h"
#include "platform/webview/application.h"
#include "platform/webview/cli_matcher.h"

namespace telvo {

enum class RunMode { window, command_line };

// The command-line mode needs a matched subcommand with at least one flag given; everything
// else (a line that does not parse, help, version, no subcommand, `query` alone) is the window.
RunMode decide_mode(const Result<webview::CliMatches>& matches);

// Writes the mask as one line: decimal digits and a line feed. Best effort: a failed write is
// ignored.
void print_mask(std::FILE* out, std::uint8_t mask);

// The hook handed to the framework. In the command-line mode it runs `check`, prints the mask on
// standard output and ends the process with exit code 0 (it does not return); in the window
// mode it builds the main window and returns that result.
Status setup_main_window(webview::Application& app);

// The same with the update check passed in.
Status setup_main_window(webview::Application& app, const std::function<std::uint8_t()>& check);

}  // namespace telvo
