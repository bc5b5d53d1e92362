// The web-view application: builder, setup hook, managed state, command handler and run.
//
//   AppBuilder builder;
//   builder.setup([](Application& app) -> Status { ...; return app.create_window(config); })
//          .manage(state)
//          .invoke_handler(handler);
//   Status run = builder.run(std::move(context), args);
//
// `run` calls the setup hook once, on the calling thread (which becomes the GUI thread), then
// runs the event loop until the last window has closed. The GUI toolkit is loaded and
// initialised only when the hook builds a window, so a run that ends inside the hook (or builds
// no window) needs no display. Start with this header; command.h holds what commands see.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "common/result.h"
#include "platform/webview/app_handle.h"
#include "platform/webview/cli_matcher.h"
#include "platform/webview/command.h"
#include "platform/webview/context.h"
#include "platform/webview/gui_backend.h"
#include "platform/webview/window_config.h"

namespace telvo::webview {

class ApplicationCore;

// The application being started, as the setup hook sees it.
class Application {
  public:
    explicit Application(ApplicationCore& core) : core_(core) {}

    const Context& context() const;
    // The process's command line matched against the context's declaration.
    Result<CliMatches> cli_matches() const;
    AppHandlePtr handle() const;
    // Loads the GUI module, initialises the toolkit and builds the window with its web view,
    // which starts loading `config.page` from the asset table. An error when the module cannot
    // be loaded, there is no display, or the window or view cannot be made.
    Status create_window(const WindowConfig& config);

  private:
    ApplicationCore& core_;
};

using SetupHook = std::function<Status(Application&)>;
using BackendFactory = std::function<Result<std::unique_ptr<GuiBackend>>()>;

class AppBuilder {
  public:
    AppBuilder();
    ~AppBuilder();
    AppBuilder(AppBuilder&&) noexcept;
    AppBuilder& operator=(AppBuilder&&) noexcept;

    AppBuilder& setup(SetupHook hook);
    template <typename T>
    AppBuilder& manage(std::shared_ptr<T> state) {
        return manage_state(ManagedState::hold(std::move(state)));
    }
    AppBuilder& invoke_handler(CommandHandler handler);
    // The GUI module to load; by default the one built beside the framework, found through the
    // program's library search path.
    AppBuilder& gui_module(std::string path);
    // Makes the GUI backend instead of loading a module (an embedding with its own GUI).
    AppBuilder& gui_backend(BackendFactory factory);

    // Runs the application; `args` are the process's arguments after the program name. An
    // error when the context is invalid, the setup hook fails, or the GUI cannot start.
    Status run(Context context, std::vector<std::string> args);

  private:
    AppBuilder& manage_state(ManagedState state);

    struct Parts;
    std::unique_ptr<Parts> parts_;
};

inline constexpr const char* kDefaultGuiModule = "libtelvo_webview_gtk.so";

}  // namespace telvo::webview
