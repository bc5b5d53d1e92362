/*
 * Looks up each invoked name in a fixed table and runs that command's body, either inline on the
 * caller's thread or in a task started with webview::spawn. Each body turns its command's result
 * into a JSON text. run_body catches anything thrown and answers with the entry's fallback
 * instead, so the page sees either a resolved JSON value or, for an unknown name, a rejection. The
 * table is a constant with static storage, which lets a task keep a plain pointer to its entry.
 */
#include "telvo/src/commands/command_dispatch.h"

#include <array>
#include <string>
#include <string_view>
#include <utility>

#include "telvo/src/commands/app_state.h"
#include "telvo/src/commands/command_answers.h"
#include "telvo/src/commands/download_commands.h"
#include "telvo/src/commands/fetch_commands.h"
#include "telvo/src/commands/scan_commands.h"
#include "telvo/src/commands/stop_commands.h"
#include "telvo/src/commands/system_state_commands.h"
#include "telvo/src/commands/upgrade_commands.h"
#include "telvo/src/commands/version_checks.h"

namespace telvo {
namespace {

using Body = std::string (*)(AppState&, const CommandEnv&, const webview::AppHandlePtr&);

// All members are literal types, so the whole table can be a constexpr array.
struct Command {
    std::string_view name;
    bool synchronous;
    Body body;
    // The answer when the body fails unexpectedly: commands never fail towards the page.
    std::string_view fallback;
};

// Adapts a function returning an optional text into a Body; because the function is a template
// argument, each instantiation is a plain function that fits the constexpr table.
template <std::optional<std::string> (*F)(AppState&, const CommandEnv&)>
std::string text_answer(AppState& s, const CommandEnv& env, const webview::AppHandlePtr&) {
    return json_optional_string(F(s, env));
}

constexpr std::array<Command, 16> kCommands{{
    {"bh_download", false,
     [](AppState& s, const CommandEnv& env, const webview::AppHandlePtr& app) {
         return json_bool(bh_download(s, env, app));
     },
     "false"},
    {"bh_fetch_then_parse", false, &text_answer<&bh_fetch_then_parse>, "null"},
    {"bh_fetch_then_parse_bck", false, &text_answer<&bh_fetch_then_parse_bck>, "null"},
    {"bh_upgrade", false,
     [](AppState& s, const CommandEnv& env, const webview::AppHandlePtr&) {
         return json_bool(bh_upgrade(s, env));
     },
     "false"},
    {"bhu_version_a_jour", true,
     [](AppState& s, const CommandEnv&, const webview::AppHandlePtr&) {
         return json_bool(bhu_version_a_jour(s));
     },
     "false"},
    {"bhu_stop", true,
     [](AppState& s, const CommandEnv&, const webview::AppHandlePtr&) {
         bhu_stop(s);
         return json_bool(true);
     },
     "true"},
    {"scan_bhu", false,
     [](AppState& s, const CommandEnv& env, const webview::AppHandlePtr&) {
         return json_optional_string(scan_bhu(s, env));
     },
     "null"},
    {"scan_uefi", false,
     [](AppState& s, const CommandEnv& env, const webview::AppHandlePtr&) {
         // Unlike scan_bhu, a failing scan_uefi answers with an empty JSON string rather than
         // null.
         return json_optional_string(scan_uefi(s, env));
     },
     "\"\""},
    {"uefi_download", false,
     [](AppState& s, const CommandEnv& env, const webview::AppHandlePtr& app) {
         return json_bool(uefi_download(s, env, app));
     },
     "false"},
    {"uefi_fetch_then_parse", false, &text_answer<&uefi_fetch_then_parse>, "null"},
    {"uefi_fetch_then_parse_bck", false, &text_answer<&uefi_fetch_then_parse_bck>, "null"},
    {"uefi_upgrade", false,
     [](AppState& s, const CommandEnv& env, const webview::AppHandlePtr&) {
         return json_bool(uefi_upgrade(s, env));
     },
     "false"},
    {"uefi_version_a_jour", true,
     [](AppState& s, const CommandEnv&, const webview::AppHandlePtr&) {
         return json_bool(uefi_version_a_jour(s));
     },
     "false"},
    {"uefi_stop", true,
     [](AppState& s, const CommandEnv&, const webview::AppHandlePtr&) {
         uefi_stop(s);
         return json_bool(true);
     },
     "true"},
    {"get_battery_status", true,
     [](AppState& s, const CommandEnv& env, const webview::AppHandlePtr&) {
         // No reading answers null; a reading is rendered by battery_state_json as its one-key
         // object, such as {"Critical":5} in the tests.
         const auto state = get_battery_status(s, env);
         return state ? battery_state_json(*state) : std::string("null");
     },
     "null"},
    {"get_network_state", true,
     [](AppState& s, const CommandEnv& env, const webview::AppHandlePtr&) {
         return json_bool(get_network_state(s, env));
     },
     "false"},
}};

// A linear scan of sixteen entries; string_view comparison is exact, so case changes, padding
// spaces or an embedded NUL byte all miss.
const Command* find_command(std::string_view name) {
    for (const Command& command : kCommands) {
        if (command.name == name) return &command;
    }
    return nullptr;
}

// Anything thrown inside the try, whether on reaching the managed state or in the body, becomes
// the fallback text.
std::string run_body(const Command& command, const webview::Invocation& inv,
                     const CommandEnv& env) {
    try {
        return command.body(inv.state<AppState>(), env, inv.app);
    } catch (...) {
        // Every lock the body held was released while unwinding.
        return std::string(command.fallback);
    }
}

}  // namespace

// Builds a fresh default configuration on every invocation.
void command_dispatch(webview::Invocation inv) {
    command_dispatch(std::move(inv), default_command_env());
}

void command_dispatch(webview::Invocation inv, std::shared_ptr<const CommandEnv> env) {
    const Command* command = find_command(inv.name);
    if (!command) {
        inv.responder.reject(command_not_found(inv.name));
        return;
    }
    if (command->synchronous) {
        inv.responder.resolve(run_body(*command, inv, *env));
        return;
    }
    // Copied before inv is moved into the lambda, because if spawn throws, inv is already gone and
    // only this copy can answer.
    const webview::Responder responder = inv.responder;
    try {
        // The task owns the invocation and a share of env, keeping the configuration alive until
        // its body ends.
        webview::spawn([command, inv = std::move(inv), env = std::move(env)] {
            inv.responder.resolve(run_body(*command, inv, *env));
        });
    } catch (...) {
        // No thread for the task: answer as the command does for a failure.
        responder.resolve(std::string(command->fallback));
    }
}

// Every invocation through this handler shares the one env it captured.
webview::CommandHandler make_command_handler(std::shared_ptr<const CommandEnv> env) {
    return
        [env = std::move(env)](webview::Invocation inv) { command_dispatch(std::move(inv), env); };
}

}  // namespace telvo
