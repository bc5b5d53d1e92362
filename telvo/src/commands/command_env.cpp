/*
 * Fills a CommandEnv with the compiled data folder, update server host and port, and the system's
 * process layer and WMI locator; server_address formats the host and port.
 */
#include "telvo/src/commands/command_env.h"

#include "platform/process/processes.h"
#include "platform/wmi/locator.h"
#include "telvo/src/utils/settings.h"

namespace telvo {

std::string CommandEnv::server_address() const {
    return telvo::server_address(server_host, server_port);
}

std::shared_ptr<const CommandEnv> default_command_env() {
    auto env = std::make_shared<CommandEnv>();
    env->data_folder = DATA_FOLDER;
    env->server_host = UPDATE_SERVER_HOST;
    env->server_port = UPDATE_SERVER_PORT;
    env->processes = process::system_processes();
    env->wmi_locator = wmi::system_locator();
    return env;
}

}  // namespace telvo
