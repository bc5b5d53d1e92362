/*
 * Reads one HTTP request off a socket into a RecordedRequest and renders it for logs. read_request
 * collects bytes until the blank line that ends the head, and parse_head splits the request line
 * and the header lines. The Content-Length header then decides how many body bytes to wait for.
 * Every read goes through read_more, which gives up when the stop descriptor fires or the peer
 * leaves. header() and iequals give case-insensitive lookups, and to_json_line turns a finished
 * record into one log line.
 */
#include "tests/update_server/recorded_request.h"

#include <sys/socket.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <nlohmann/json.hpp>

#include "tests/update_server/socket_io.h"

namespace telvo::testing {
namespace {

// Limits checked by read_request: the head may grow to about 64 KiB before the request is dropped,
// and a body may announce at most 16 MiB.
constexpr std::size_t kMaxHead = 64 * 1024;
constexpr std::size_t kMaxBody = 16 * 1024 * 1024;

std::string_view trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
    return s;
}

// Appends what the socket has to `buffer`; false when the peer left or we are stopping.
bool read_more(int fd, int stop_fd, std::string& buffer) {
    // A negative timeout waits without limit, so only data, a hang-up or the stop descriptor end
    // this wait.
    if (wait_readable(fd, stop_fd, std::chrono::milliseconds(-1)) != WaitResult::kReady) {
        return false;
    }
    char chunk[16 * 1024];
    ssize_t n;
    do {
        n = ::recv(fd, chunk, sizeof chunk, 0);
    } while (n < 0 && errno == EINTR);
    // Zero means the peer closed in order, so it ends reading just as an error does.
    if (n <= 0) return false;
    buffer.append(chunk, static_cast<std::size_t>(n));
    return true;
}

bool parse_head(std::string_view head, RecordedRequest& request) {
    const auto line_end = head.find("\r\n");
    const std::string_view request_line = head.substr(0, line_end);
    // The request line is split at its first and last space: "GET /a?b=1 HTTP/1.1" gives method
    // "GET", target "/a?b=1" and path "/a". With a single space sp2 equals sp1, and with none both
    // are npos, so the head is rejected.
    const auto sp1 = request_line.find(' ');
    const auto sp2 = request_line.rfind(' ');
    if (sp1 == std::string_view::npos || sp2 == sp1) return false;
    request.method = request_line.substr(0, sp1);
    request.target = request_line.substr(sp1 + 1, sp2 - sp1 - 1);
    request.path = request.target.substr(0, request.target.find('?'));
    std::string_view rest =
        line_end == std::string_view::npos ? std::string_view{} : head.substr(line_end + 2);
    while (!rest.empty()) {
        const auto end = rest.find("\r\n");
        const std::string_view line = rest.substr(0, end);
        rest = end == std::string_view::npos ? std::string_view{} : rest.substr(end + 2);
        const auto colon = line.find(':');
        // Any header line without a colon fails the whole request. Names are kept as sent, and
        // values are trimmed of spaces and tabs.
        if (colon == std::string_view::npos) return false;
        request.headers.emplace_back(std::string(line.substr(0, colon)),
                                     std::string(trim(line.substr(colon + 1))));
    }
    return true;
}

}  // namespace

bool iequals(std::string_view a, std::string_view b) {
    // Strings of unequal length compare false. The unsigned char parameters keep tolower defined
    // for bytes above 127.
    return std::ranges::equal(
        a, b, [](unsigned char x, unsigned char y) { return std::tolower(x) == std::tolower(y); });
}

std::optional<std::string> RecordedRequest::header(std::string_view name) const {
    for (const auto& [key, value] : headers) {
        if (iequals(key, name)) return value;
    }
    return std::nullopt;
}

std::string RecordedRequest::to_json_line() const {
    // The "path" member carries the full target, query included.
    nlohmann::json line = {{"method", method}, {"path", target}, {"body", body}};
    line["headers"] = nlohmann::json::array();
    for (const auto& [key, value] : headers) line["headers"].push_back({key, value});
    // An indent of -1 keeps the object on one line. Invalid UTF-8 in a body or header is replaced
    // rather than making dump throw.
    return line.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

std::optional<RecordedRequest> read_request(int fd, int stop_fd) {
    std::string buffer;
    std::size_t head_end;
    while ((head_end = buffer.find("\r\n\r\n")) == std::string::npos) {
        // The size check runs before each read, so the buffer may pass kMaxHead by up to one 16
        // KiB chunk before the request is dropped.
        if (buffer.size() > kMaxHead || !read_more(fd, stop_fd, buffer)) return std::nullopt;
    }
    RecordedRequest request;
    if (!parse_head(std::string_view(buffer).substr(0, head_end), request)) return std::nullopt;
    std::size_t length = 0;
    // Without a Content-Length the body is empty. The value must be digits only: "8" passes, while
    // "8x" or "-1" fails.
    if (const auto value = request.header("Content-Length")) {
        const auto [ptr, ec] =
            std::from_chars(value->data(), value->data() + value->size(), length);
        if (ec != std::errc{} || ptr != value->data() + value->size() || length > kMaxBody) {
            return std::nullopt;
        }
    }
    buffer.erase(0, head_end + 4);
    while (buffer.size() < length) {
        if (!read_more(fd, stop_fd, buffer)) return std::nullopt;
    }
    // Bytes past the announced length, such as a second request sent in the same burst, are cut
    // off and lost.
    buffer.resize(length);
    request.body = std::move(buffer);
    return request;
}

}  // namespace telvo::testing
