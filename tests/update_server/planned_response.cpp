/*
 * Builds one response in steps: plan_response checks the method and path and picks a file,
 * serve_file reads it and applies any byte range, and apply_rule lets the path's rule override
 * status, body and content type. After that the Content-Length and Connection headers are added
 * and the omitted and extra headers are handled. Nothing here touches the network:
 * PlannedResponse::head renders the status line and headers, and the caller writes them and the
 * body.
 */
#include "tests/update_server/planned_response.h"

#include <algorithm>
#include <charconv>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string_view>
#include <system_error>

namespace telvo::testing {
namespace {

namespace fs = std::filesystem;

// Codes not listed here still get a status line, with the reason "Status".
const char* reason(int status) {
    switch (status) {
        case 200:
            return "OK";
        case 206:
            return "Partial Content";
        case 301:
            return "Moved Permanently";
        case 302:
            return "Found";
        case 400:
            return "Bad Request";
        case 404:
            return "Not Found";
        case 405:
            return "Method Not Allowed";
        case 416:
            return "Range Not Satisfiable";
        case 500:
            return "Internal Server Error";
        default:
            return "Status";
    }
}

// Chosen by the file's extension only, case-sensitively, so "A.ZIP" is sent as
// application/octet-stream.
std::string content_type_for(const fs::path& file) {
    const std::string ext = file.extension().string();
    if (ext == ".json") return "application/json";
    if (ext == ".zip") return "application/zip";
    if (ext == ".html") return "text/html";
    if (ext == ".txt") return "text/plain";
    return "application/octet-stream";
}

// Splits the path on '/' and refuses any segment that is exactly "..". Segments like "..." or
// "a..b" pass, and empty segments from "//" or a trailing slash are allowed.
bool safe_path(std::string_view path) {
    if (path.empty() || path.front() != '/') return false;
    std::size_t start = 0;
    // The bound is "<=" so that the segment after the last slash is also checked: for "/a/.." the
    // final pass gets start 3 and end 5.
    while (start <= path.size()) {
        const auto end = std::min(path.find('/', start), path.size());
        if (path.substr(start, end - start) == "..") return false;
        start = end + 1;
    }
    return true;
}

// Directories and other non-regular paths give nullopt here, which plan_response turns into 404.
std::optional<std::string> read_file(const fs::path& file) {
    std::error_code ec;
    if (!fs::is_regular_file(file, ec)) return std::nullopt;
    std::ifstream in(file, std::ios::binary);
    if (!in) return std::nullopt;
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Both numbers are written in hex because std::hex stays set, so a 10-byte file gives "a-<stamp in
// hex>". The tag changes whenever the size or the modification time changes.
std::string default_etag(const fs::path& file, std::size_t size) {
    std::error_code ec;
    const auto stamp = fs::last_write_time(file, ec).time_since_epoch().count();
    std::ostringstream tag;
    tag << '"' << std::hex << size << '-' << stamp << '"';
    return tag.str();
}

// `last` unset means "to the end of the file", as in "bytes=N-".
struct ByteRange {
    std::size_t first = 0;
    std::optional<std::size_t> last;
};

// Only the single-range forms a downloader sends; anything else is ignored like a server
// that does not understand it would.
std::optional<ByteRange> parse_range(std::string_view value) {
    constexpr std::string_view prefix = "bytes=";
    if (!value.starts_with(prefix)) return std::nullopt;
    value.remove_prefix(prefix.size());
    const auto dash = value.find('-');
    // A leading dash (the suffix form "bytes=-5") has no first byte, so it is ignored like any
    // other unsupported form.
    if (dash == std::string_view::npos || dash == 0) return std::nullopt;
    ByteRange range;
    auto [p, ec] = std::from_chars(value.data(), value.data() + dash, range.first);
    if (ec != std::errc{} || p != value.data() + dash) return std::nullopt;
    const std::string_view last = value.substr(dash + 1);
    if (!last.empty()) {
        std::size_t n = 0;
        auto [q, ec2] = std::from_chars(last.data(), last.data() + last.size(), n);
        // The whole remainder must be one number: "bytes=0-1,4-5" stops at the comma and is
        // ignored, and "bytes=5-2" is refused because last is below first.
        if (ec2 != std::errc{} || q != last.data() + last.size() || n < range.first) {
            return std::nullopt;
        }
        range.last = n;
    }
    return range;
}

// Takes the file's bytes by value so that the whole-file answer can move them into the body
// without a copy.
void serve_file(const RecordedRequest& request, const fs::path& file, std::string bytes,
                const ServerRule& rule, PlannedResponse& out) {
    const std::size_t size = bytes.size();
    // A rule's tag replaces the computed one in both the header and the If-Range comparison. This
    // lets a test make the client's saved tag look stale.
    const std::string etag = rule.etag.value_or(default_etag(file, size));
    out.headers.emplace_back("Content-Type", content_type_for(file));
    out.headers.emplace_back("ETag", etag);
    out.headers.emplace_back("Accept-Ranges", "bytes");
    const auto range_header = request.header("Range");
    const auto range = range_header ? parse_range(*range_header) : std::nullopt;
    const auto if_range = request.header("If-Range");
    // The range is used only when it parsed, the rule does not ignore ranges, and any If-Range
    // equals the current tag exactly. Otherwise the whole file is sent with 200.
    const bool range_applies = range && !rule.ignore_range && (!if_range || *if_range == etag);
    // This check also covers empty files, since any first byte is at least 0, so the 206 branch
    // below never computes size - 1 on an empty file.
    if (rule.force_416 || (range_applies && range->first >= size)) {
        out.status = 416;
        out.headers.emplace_back("Content-Range", "bytes */" + std::to_string(size));
        return;
    }
    if (range_applies) {
        // The end is clamped to the last byte. For a 10-byte file, "bytes=8-20" gives 8-9, a body
        // of "89" and "bytes 8-9/10".
        const std::size_t last = std::min(range->last.value_or(size - 1), size - 1);
        out.status = 206;
        out.headers.emplace_back("Content-Range", "bytes " + std::to_string(range->first) + "-" +
                                                      std::to_string(last) + "/" +
                                                      std::to_string(size));
        out.body = bytes.substr(range->first, last - range->first + 1);
        return;
    }
    // Status stays at its default 200.
    out.body = std::move(bytes);
}

// Runs after the file has been served, so a rule can pair a forced status with the file's real
// body. A rule body also replaces the default plain-text error body.
void apply_rule(const ServerRule& rule, PlannedResponse& out) {
    if (rule.status) out.status = *rule.status;
    if (rule.body) out.body = *rule.body;
    if (rule.content_type) {
        std::erase_if(out.headers, [](const auto& h) { return iequals(h.first, "Content-Type"); });
        // Kept first and only once, even when serve_file had already added one.
        out.headers.insert(out.headers.begin(), {"Content-Type", *rule.content_type});
    }
}

}  // namespace

// Each header line ends in CRLF, and an extra CRLF closes the header block.
std::string PlannedResponse::head() const {
    std::string text = "HTTP/1.1 " + std::to_string(status) + " " + reason(status) + "\r\n";
    for (const auto& [name, value] : headers) text += name + ": " + value + "\r\n";
    return text + "\r\n";
}

// The status starts at 200 and is only changed by refusals, a missing file, a range or the rule.
PlannedResponse plan_response(const RecordedRequest& request, const fs::path& root,
                              const std::optional<std::string>& post_file, const ServerRule& rule) {
    PlannedResponse out;
    const bool is_post = request.method == "POST";
    const bool is_get = request.method == "GET" || request.method == "HEAD";
    std::optional<fs::path> file;
    if (!safe_path(request.path)) {
        out.status = 400;
    } else if (is_post && post_file) {
        file = root / fs::path(*post_file).relative_path();
    } else if (is_get || is_post) {
        file = root / fs::path(request.path).relative_path();
    } else {
        out.status = 405;
    }
    if (file) {
        if (auto bytes = read_file(*file)) {
            serve_file(request, *file, std::move(*bytes), rule, out);
        } else {
            out.status = 404;
        }
    }
    // A missing file or a refused request has no headers yet, so it gets a short text body such as
    // "Not Found\n". A 416 already has headers and keeps its empty body.
    if (out.status >= 400 && out.headers.empty()) {
        out.headers.emplace_back("Content-Type", "text/plain");
        out.body = std::string(reason(out.status)) + "\n";
    }
    apply_rule(rule, out);
    // Computed from the body after the rule has been applied and before HEAD clears it, so HEAD
    // reports the length a GET would get. Added before the omission step, so a rule can remove it.
    out.headers.emplace_back("Content-Length", std::to_string(out.body.size()));
    out.headers.emplace_back("Connection", "close");
    // Header names are matched case-insensitively, so an omitted "etag" also removes "ETag".
    std::erase_if(out.headers, [&](const auto& h) {
        return std::ranges::any_of(rule.omit_headers,
                                   [&](const std::string& name) { return iequals(h.first, name); });
    });
    // After the omission, so that a rule can replace a header of the server's own.
    for (const auto& header : rule.extra_headers) out.headers.push_back(header);
    // Runs last, so every header of the GET answer is kept and only the body is dropped.
    if (request.method == "HEAD") out.body.clear();
    return out;
}

}  // namespace telvo::testing
