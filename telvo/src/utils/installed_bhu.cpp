/*
 * Runs the PowerShell query at most until one run succeeds per LocalInfo cell and keeps its
 * output, less line breaks, for every later caller.
 */
#include "telvo/src/utils/installed_bhu.h"

#include <vector>

namespace telvo {

std::string strip_line_breaks(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size());
    for (char c : bytes) {
        if (c != '\r' && c != '\n') out.push_back(c);
    }
    return out;
}

std::optional<std::string> read_installed_bhu(
    LocalInfo& local, const std::shared_ptr<process::Processes>& processes) {
    if (const std::string* known = local.installed_bhu.get()) return *known;
    // Without a Processes nothing is run and the cell stays unset.
    if (!processes) return std::nullopt;
    const std::vector<std::string> args(POWERSHELL_ARGS.begin(), POWERSHELL_ARGS.end());
    auto output = processes->run_captured(std::string(POWERSHELL_PROGRAM), args);
    if (!output) return std::nullopt;
    // A run that finished second keeps the first one's text.
    local.installed_bhu.set(strip_line_breaks(*output));
    // Reads back the cell rather than the local text, so a caller whose store lost returns the
    // winner's value.
    return *local.installed_bhu.get();
}

}  // namespace telvo
