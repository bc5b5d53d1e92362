/*
 * Application forwards each call to an ApplicationCore. AppBuilder collects the parts that run
 * hands to a new core. run first checks the version, then moves the state, handler and backend
 * factory into a shared core. It calls the setup hook with an Application over that core, and only
 * then enters the event loop.
 */
#include "platform/webview/application.h"

#include <utility>

#include "platform/webview/application_core.h"
#include "platform/webview/gui_module.h"

namespace telvo::webview {

const Context& Application::context() const { return core_.context(); }
Result<CliMatches> Application::cli_matches() const { return core_.cli_matches(); }
AppHandlePtr Application::handle() const { return core_.handle(); }
Status Application::create_window(const WindowConfig& config) {
    return core_.create_window(config);
}

struct AppBuilder::Parts {
    SetupHook setup;
    ManagedState state;
    CommandHandler handler;
    // The default factory loads the GUI module only when it is called, which happens at the first
    // create_window, not when the builder is made.
    BackendFactory backend = [] { return GuiModule().load(kDefaultGuiModule); };
};

AppBuilder::AppBuilder() : parts_(std::make_unique<Parts>()) {}
AppBuilder::~AppBuilder() = default;
AppBuilder::AppBuilder(AppBuilder&&) noexcept = default;
AppBuilder& AppBuilder::operator=(AppBuilder&&) noexcept = default;

AppBuilder& AppBuilder::setup(SetupHook hook) {
    parts_->setup = std::move(hook);
    return *this;
}

AppBuilder& AppBuilder::manage_state(ManagedState state) {
    parts_->state = std::move(state);
    return *this;
}

AppBuilder& AppBuilder::invoke_handler(CommandHandler handler) {
    parts_->handler = std::move(handler);
    return *this;
}

AppBuilder& AppBuilder::gui_module(std::string path) {
    // The path is captured now, but the module is still loaded only when the first window is made.
    parts_->backend = [path = std::move(path)] { return GuiModule().load(path); };
    return *this;
}

AppBuilder& AppBuilder::gui_backend(BackendFactory factory) {
    parts_->backend = std::move(factory);
    return *this;
}

Status AppBuilder::run(Context context, std::vector<std::string> args) {
    if (!is_semantic_version(context.version)) {
        return Error{"the application version " + context.version + " is not a semantic version"};
    }
    // Shared ownership lets handles and posted GUI tasks refer to the core weakly, without keeping
    // it alive.
    auto core = std::make_shared<ApplicationCore>(
        std::move(context), std::move(args), std::move(parts_->state), std::move(parts_->handler),
        std::move(parts_->backend));
    if (parts_->setup) {
        Application app(*core);
        Status hooked = parts_->setup(app);
        // A failing hook returns before run_loop, so no event loop runs even if the hook made a
        // window.
        if (!hooked) return hooked;
    }
    // run_loop returns at once when the hook built no window.
    core->run_loop();
    return Status::success();
}

}  // namespace telvo::webview
