/*
 * Turns the JSON text of a test server script into a ServerScript. Each entry under "rules"
 * becomes a ServerRule keyed by path, and each entry under "post" becomes a path-to-file pair.
 * Members left out keep the ServerRule defaults. A value of the wrong type makes the library
 * throw, and parse_server_script turns that, like a syntax error, into an Error.
 */
#include "tests/update_server/server_rule.h"

#include <nlohmann/json.hpp>

namespace telvo::testing {
namespace {

using nlohmann::json;

ServerRule rule_from_json(const json& j) {
    ServerRule rule;
    if (j.contains("status")) rule.status = j.at("status").get<int>();
    if (j.contains("content_type")) rule.content_type = j.at("content_type").get<std::string>();
    if (j.contains("omit_headers")) {
        rule.omit_headers = j.at("omit_headers").get<std::vector<std::string>>();
    }
    if (j.contains("extra_headers")) {
        // Object members iterate in the library's default sorted key order, so extra headers are
        // added alphabetically by name, not as written.
        for (const auto& [name, value] : j.at("extra_headers").items()) {
            rule.extra_headers.emplace_back(name, value.get<std::string>());
        }
    }
    if (j.contains("body")) rule.body = j.at("body").get<std::string>();
    rule.chunk_bytes = j.value("chunk_bytes", std::size_t{0});
    rule.chunk_delay = std::chrono::milliseconds(j.value("chunk_delay_ms", 0));
    rule.stall_body = j.value("stall_body", false);
    rule.no_answer = j.value("no_answer", false);
    if (j.contains("drop_after")) rule.drop_after = j.at("drop_after").get<std::size_t>();
    rule.ignore_range = j.value("ignore_range", false);
    if (j.contains("etag")) rule.etag = j.at("etag").get<std::string>();
    rule.force_416 = j.value("force_416", false);
    return rule;
}

}  // namespace

Result<ServerScript> parse_server_script(std::string_view json_text) {
    try {
        const json doc = json::parse(json_text);
        ServerScript script;
        if (doc.contains("rules")) {
            for (const auto& [path, rule] : doc.at("rules").items()) {
                script.rules.emplace(path, rule_from_json(rule));
            }
        }
        if (doc.contains("post")) {
            for (const auto& [path, file] : doc.at("post").items()) {
                script.post_files.emplace(path, file.get<std::string>());
            }
        }
        return script;
    } catch (const json::exception& e) {
        // Any parse or type error discards the whole script, so no partial result is ever
        // returned.
        return Error{e.what()};
    }
}

}  // namespace telvo::testing
