// What the commands take from outside AppState: where the data folder is, which update server
// they talk to, where WMI readings come from, and how installers and PowerShell are started.
//
// Product code uses default_command_env(), which holds the compiled values and the real process
// layer; tests build their own with a temporary folder, a local server port and, where needed,
// a chosen elevation.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

namespace telvo {

namespace process {
class Processes;
}
namespace wmi {
class Locator;
}

struct CommandEnv {
    std::filesystem::path data_folder;
    std::string server_host;
    std::uint16_t server_port = 0;
    // Elevation test, detached start of the installers, the PowerShell query.
    std::shared_ptr<process::Processes> processes;
    // The WMI connection of every query the commands ask.
    std::shared_ptr<wmi::Locator> wmi_locator;

    // "http://" host ":" port: the prefix of every package URL.
    std::string server_address() const;
};

// The compiled data folder and update server, and the real process layer.
std::shared_ptr<const CommandEnv> default_command_env();

}  // namespace telvo
