// How the test update server answers one path, and the JSON script that sets these rules for
// the telvo-test-server executable.
#pragma once

#include <chrono>
#include <cstddef>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "common/result.h"

namespace telvo::testing {

// Every field at its default means "behave like a plain file server".
struct ServerRule {
    std::optional<int> status{};                // answer with this status code instead
    std::optional<std::string> content_type{};  // instead of the type chosen from the file name
    std::vector<std::string> omit_headers{};    // names left out, e.g. "ETag", "Content-Length"
    // Sent after the server's own headers, and kept even when their name is left out above: a
    // Location, or a Content-Length that replaces the server's own.
    std::vector<std::pair<std::string, std::string>> extra_headers{};
    std::optional<std::string> body{};         // instead of the file's bytes
    std::size_t chunk_bytes = 0;               // > 0: write the body in pieces of this size
    std::chrono::milliseconds chunk_delay{0};  // pause before each piece (a slow body)
    bool stall_body = false;                   // send the head, then nothing until the peer leaves
    bool no_answer = false;                    // read the request, then say nothing at all
    std::optional<std::size_t> drop_after{};   // close the connection after this many body bytes
    bool ignore_range = false;                 // answer 200 with everything despite a Range
    std::optional<std::string> etag{};         // announce (and match If-Range against) this tag
    bool force_416 = false;                    // answer every request with 416
};

// Rules per path ("*" applies to every path without its own rule) and the files that answer
// POST requests (path -> file under the root).
struct ServerScript {
    std::map<std::string, ServerRule> rules;
    std::map<std::string, std::string> post_files;
};

// Reads a script such as
//   {"post": {"/BHU": "bhu.json"},
//    "rules": {"/APup/02/APUpdate.json": {"status": 404, "content_type": "text/html"}}}
// Rule members: status, content_type, omit_headers, extra_headers (object), body, chunk_bytes,
// chunk_delay_ms, stall_body, no_answer, drop_after, ignore_range, etag, force_416.
Result<ServerScript> parse_server_script(std::string_view json_text);

}  // namespace telvo::testing
