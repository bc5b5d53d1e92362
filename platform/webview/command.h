// What a command handler works with: one invocation of the page, its answer, and the runtime
// that runs slow work away from the GUI thread. This header pulls in no GUI library, so command
// code and its tests link only telvo_webview_core.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "platform/webview/app_handle.h"
#include "platform/webview/managed_state.h"

namespace telvo::webview {

// Answers one invocation of the page. Copyable handle; the first resolve/reject wins, later
// ones are ignored. Callable from any thread (the answer is handed to the GUI thread).
class Responder {
  public:
    // ok: resolve(JSON) / reject(text)
    using Sink = std::function<void(bool ok, std::string value)>;

    explicit Responder(Sink sink);

    // json: the JSON text of the answer.
    void resolve(std::string json) const;
    // The page's promise rejects with this text.
    void reject(std::string message) const;
    // True once resolve or reject has been called on any copy.
    bool answered() const;

  private:
    struct Shared;
    std::shared_ptr<Shared> shared_;
};

// The async runtime: runs `task` as its own task on a thread of its own; never a small fixed
// pool, so blocked downloads cannot starve other tasks. An exception escaping `task` is caught
// and dropped so one faulty task cannot end the process.
void spawn(std::function<void()> task);

// One page invocation as the command handler receives it.
struct Invocation {
    std::string name;
    AppHandlePtr app;
    Responder responder;
    ManagedState managed;

    // The application's managed state; T must be the type it was managed as (else
    // std::logic_error).
    template <typename T>
    T& state() const {
        return managed.get<T>();
    }
};

// The application's command handler: called on the GUI thread for each invocation; it answers
// through `responder`, now or later from any thread.
using CommandHandler = std::function<void(Invocation)>;

}  // namespace telvo::webview
