/*
 * Builds the JSON texts of the answers; strings go through nlohmann::json with the replace error
 * handler, so invalid UTF-8 becomes U+FFFD instead of throwing.
 */
#include "telvo/src/commands/command_answers.h"

#include <nlohmann/json.hpp>

namespace telvo {

std::string json_bool(bool value) { return value ? "true" : "false"; }

std::string json_optional_string(const std::optional<std::string>& text) {
    if (!text) return "null";
    return nlohmann::json(*text).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

std::string command_not_found(std::string_view name) {
    return "command " + std::string(name) + " not found";
}

}  // namespace telvo
