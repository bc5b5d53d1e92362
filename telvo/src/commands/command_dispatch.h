// The command handler: answers each command the page invokes.
//
// Sixteen names are known, matched byte for byte; any other name is rejected with
// "command NAME not found". Six commands run inline on the calling (GUI) thread and have
// answered when command_dispatch returns: bhu_version_a_jour, uefi_version_a_jour, bhu_stop,
// uefi_stop, get_battery_status, get_network_state. The ten others run each as a task of the
// async runtime (webview::spawn) and answer when their work ends; command_dispatch returns at
// once for them. Every answer is one JSON value: a string, null, a boolean, or the one-key
// battery object. No command fails towards the page: a problem shows as null or false.
//
// The invocation's managed state must be an AppState (make_app_state).
#pragma once

#include <memory>

#include "platform/webview/command.h"
#include "telvo/src/commands/command_env.h"

namespace telvo {

// Answers with the compiled configuration (data folder, update server, real processes).
void command_dispatch(webview::Invocation inv);

// The same with an explicit configuration; tests point it at temporary folders, a local server
// and fake processes.
void command_dispatch(webview::Invocation inv, std::shared_ptr<const CommandEnv> env);

// A handler bound to `env`, for the application builder.
webview::CommandHandler make_command_handler(std::shared_ptr<const CommandEnv> env);

}  // namespace telvo
