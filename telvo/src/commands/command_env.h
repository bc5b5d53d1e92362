// What the commands take from outside AppState: where the data folder is, which update server
// they talk to, and how installers are started.
//
// Product code uses default_command_env(), which holds the compiled values and the real process
// layer; tests build their own with a temporary folder, a local server port and, where needed,
// a chosen elevation.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace telvo {

struct CommandEnv {
    std::filesystem::path data_folder;
    std::string server_host;
    std::uint16_t server_port = 0;
    // True when telvo runs elevated; false also when that cannot be told.
    std::function<bool()> is_elevated;
    // Starts `program` with `args`, detached, not waited for. A failed start is not reported.
    std::function<void(const std::filesystem::path& program, const std::vector<std::string>& args)>
        start_detached;

    // "http://" host ":" port: the prefix of every package URL.
    std::string server_address() const;
};

// The compiled data folder and update server, and the real process layer.
std::shared_ptr<const CommandEnv> default_command_env();

}  // namespace telvo
