/*
 * Parses one page message: a JSON object whose "cmd" is "invoke" or "window", with the command's
 * name in "name" or the window action in "action". Any other fields are ignored.
 */
#include "platform/webview/page_message.h"

#include <nlohmann/json.hpp>

namespace telvo::webview {

Result<PageMessage> parse_page_message(const std::string& json_text) {
    // With exceptions off, malformed or empty text gives a discarded value, which then fails the
    // object check below.
    const nlohmann::json j = nlohmann::json::parse(json_text, nullptr, /*allow_exceptions=*/false);
    if (!j.is_object()) return Error{"message is not a JSON object"};
    const auto cmd = j.find("cmd");
    if (cmd == j.end() || !cmd->is_string()) return Error{"message has no cmd"};
    PageMessage m;
    const char* field = nullptr;
    // For example, {"cmd":"window","action":"minimize"} gives kind window and the name "minimize".
    if (*cmd == "invoke") {
        m.kind = PageMessage::Kind::invoke;
        field = "name";
    } else if (*cmd == "window") {
        m.kind = PageMessage::Kind::window;
        field = "action";
    } else {
        return Error{"unknown message kind"};
    }
    const auto value = j.find(field);
    if (value == j.end() || !value->is_string())
        return Error{std::string("message has no ") + field};
    m.name = value->get<std::string>();
    return m;
}

}  // namespace telvo::webview
