// The part of the web-view application that background work may use: emitting events.
//
// A download thread holds a shared AppHandle and emits its progress through it; the framework
// implements it, tests use a recording fake. This header pulls in no GUI library.
#pragma once

#include <memory>
#include <string>
#include <string_view>

namespace telvo::webview {

class AppHandle {
  public:
    virtual ~AppHandle() = default;

    // Emits `event` with the JSON text `payload_json` to every window of the application.
    // Callable from any thread; events of one thread reach the page in the order emitted.
    // Returns false when the application refuses the event (for instance while it shuts down);
    // the event is then dropped.
    virtual bool emit_all(std::string_view event, std::string payload_json) = 0;
};

using AppHandlePtr = std::shared_ptr<AppHandle>;

}  // namespace telvo::webview
