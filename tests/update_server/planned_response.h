// What the test update server answers to one request: status, headers in order and body,
// decided from the files under the root and the path's rule. Writing it (slowly, partly, or
// not at all) is the server's job.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "tests/update_server/recorded_request.h"
#include "tests/update_server/server_rule.h"

namespace telvo::testing {

struct PlannedResponse {
    int status = 200;
    std::vector<std::pair<std::string, std::string>> headers;
    std::string body;

    // Status line and headers, ending with the blank line.
    std::string head() const;
};

// `post_file` is the file (relative to `root`) configured for a POST to this path, if any.
// GET and HEAD map the path to a file under `root`; paths with ".." segments are refused.
// Files support "Range: bytes=N-" / "bytes=N-M" with If-Range against their entity tag.
PlannedResponse plan_response(const RecordedRequest& request, const std::filesystem::path& root,
                              const std::optional<std::string>& post_file, const ServerRule& rule);

}  // namespace telvo::testing
