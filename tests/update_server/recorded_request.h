// One HTTP request as the test update server received it, and the reader that takes it off a
// socket.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace telvo::testing {

struct RecordedRequest {
    std::string method{};
    std::string target{};                                        // as received, query included
    std::string path{};                                          // target without the query
    std::vector<std::pair<std::string, std::string>> headers{};  // in the order received
    std::string body{};

    // Value of the first header with this name (case-insensitive), if any.
    std::optional<std::string> header(std::string_view name) const;
    // One JSON object on one line: method, path, headers (as [name, value] pairs), body.
    std::string to_json_line() const;
};

bool iequals(std::string_view a, std::string_view b);

// Reads one request (head and Content-Length body) from `fd`. nullopt when the peer leaves,
// the request is malformed or too large, or `stop_fd` becomes readable.
std::optional<RecordedRequest> read_request(int fd, int stop_fd);

}  // namespace telvo::testing
