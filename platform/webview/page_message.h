// One message the page posts through the bridge, parsed from its JSON form.
//
//   {"id":N,"cmd":"invoke","name":"..."}        a command invocation
//   {"id":N,"cmd":"window","action":"minimize"} a window call (minimize, close, startDragging,
//                                               toggleMaximize)
#pragma once

#include <string>

#include "common/result.h"

namespace telvo::webview {

struct PageMessage {
    enum class Kind { invoke, window };
    Kind kind = Kind::invoke;
    std::string name;  // command name or window action
};

// An error for text that is not such a message (not JSON, wrong types, unknown "cmd").
Result<PageMessage> parse_page_message(const std::string& json_text);

}  // namespace telvo::webview
