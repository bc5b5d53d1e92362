/*
 * Drives one libcurl easy handle through a multi handle, so the caller pulls the body in pieces
 * with a deadline per pull. open() sets up the handle and runs the transfer until on_header has
 * seen a complete final head. read() then runs it until on_body has put bytes into the caller's
 * buffer. The write callback only writes into the buffer of the read in progress (Impl::dest).
 * When no read is running it pauses the transfer, and libcurl holds the piece until the next read
 * unpauses it. Body bytes that overflow a read's buffer go to `spill`, which the next read empties
 * first.
 */
#include "telvo/src/download/http_stream.h"

#include <curl/curl.h>

#include <algorithm>
#include <climits>
#include <cstring>

namespace telvo {
namespace {

// The comparison is ASCII-only and case-insensitive. The four-iterator std::equal makes strings of
// different lengths unequal.
bool iequals(std::string_view a, std::string_view b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
        auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; };
        return lower(x) == lower(y);
    });
}

// libcurl hands header lines over with their CRLF, so trimming CR and LF matters as much as
// trimming spaces.
std::string_view trim(std::string_view text) {
    const auto is_space = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
    while (!text.empty() && is_space(text.front())) text.remove_prefix(1);
    while (!text.empty() && is_space(text.back())) text.remove_suffix(1);
    return text;
}

struct CurlEasyFree {
    void operator()(CURL* easy) const { curl_easy_cleanup(easy); }
};
struct CurlMultiFree {
    void operator()(CURLM* multi) const { curl_multi_cleanup(multi); }
};
struct SlistFree {
    void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};

using Clock = std::chrono::steady_clock;

}  // namespace

struct HttpStream::Impl {
    std::unique_ptr<CURLM, CurlMultiFree> multi;
    std::unique_ptr<CURL, CurlEasyFree> easy;
    std::unique_ptr<curl_slist, SlistFree> header_list;
    // Set only after curl_multi_add_handle succeeds, so the destructor removes only a handle that
    // was really added.
    bool attached = false;
    std::chrono::milliseconds read_timeout{};

    // The answer's head.
    int status = 0;
    std::vector<std::pair<std::string, std::string>> headers;
    bool head_done = false;
    // The head carries a Location that curl follows (when it follows redirects at all).
    bool follows = false;
    bool follow_redirects = false;

    // The transfer's end, as curl reported it.
    bool finished = false;
    CURLcode result = CURLE_OK;

    // Where the write callback puts body bytes during a read; null outside reads.
    char* dest = nullptr;
    std::size_t dest_capacity = 0;
    std::size_t dest_used = 0;
    // Bytes that did not fit into a read's buffer, handed out first by the next read.
    std::vector<char> spill;
    std::size_t spill_offset = 0;
    bool paused = false;

    // The destructor body runs before any member is destroyed, so the easy handle leaves the multi
    // handle while both are still alive.
    ~Impl() {
        if (attached) curl_multi_remove_handle(multi.get(), easy.get());
    }

    // Called once per head line, including the status line and the blank line that ends each head
    // of an interim, redirect or final answer.
    static size_t on_header(char* data, size_t size, size_t count, void* self_ptr) {
        auto* self = static_cast<Impl*>(self_ptr);
        const size_t n = size * count;
        const std::string_view line(data, n);
        if (line.starts_with("HTTP/")) {
            // A new head begins (after an interim 1xx answer or a redirect): forget the previous
            // one.
            self->headers.clear();
            self->follows = false;
            const std::size_t space = line.find(' ');
            self->status = 0;
            // Three characters must follow the first space. For "HTTP/1.1 404 Not Found" the space
            // is at 8, digits 9 to 11 give 404, and a non-digit stops the parse early.
            if (space != std::string_view::npos && line.size() >= space + 4) {
                for (std::size_t i = space + 1; i < space + 4; ++i) {
                    if (line[i] < '0' || line[i] > '9') break;
                    self->status = self->status * 10 + (line[i] - '0');
                }
            }
        } else if (trim(line).empty()) {
            // A redirect that curl follows is no answer yet: the next head is.
            const bool redirect = self->status >= 300 && self->status < 400 && self->follows;
            // A 100 answer's blank line leaves head_done false, and the next "HTTP/" line starts
            // over. A 301 with a followed Location also waits. A 301 when redirects are off ends
            // the head.
            if (self->status >= 200 && !redirect) self->head_done = true;
        } else if (const std::size_t colon = line.find(':'); colon != std::string_view::npos) {
            const std::string_view name = trim(line.substr(0, colon));
            const std::string_view value = trim(line.substr(colon + 1));
            // curl follows a non-empty Location of any 3xx answer.
            if (self->follow_redirects && iequals(name, "Location") && !value.empty()) {
                self->follows = true;
            }
            // Headers are kept in arrival order, so header() returns the first one of a name.
            self->headers.emplace_back(std::string(name), std::string(value));
        }
        return n;
    }

    static size_t on_body(char* data, size_t size, size_t count, void* self_ptr) {
        auto* self = static_cast<Impl*>(self_ptr);
        const size_t n = size * count;
        // A body byte proves the head is over, even if the blank line did not mark it done.
        self->head_done = true;
        // Example: with a capacity of 100 and 40 bytes used, a 50-byte piece fits and is appended.
        // An 80-byte piece does not fit, so the transfer pauses.
        if (self->dest != nullptr && self->dest_used + n <= self->dest_capacity) {
            std::memcpy(self->dest + self->dest_used, data, n);
            self->dest_used += n;
            return n;
        }
        // Only an empty buffer is split across reads. A 250-byte piece into 100 bytes copies 100
        // and spills 150 for later reads.
        if (self->dest != nullptr && self->dest_used == 0) {
            // A piece larger than the whole buffer: the rest waits for the next read.
            std::memcpy(self->dest, data, self->dest_capacity);
            self->dest_used = self->dest_capacity;
            self->spill.assign(data + self->dest_capacity, data + n);
            self->spill_offset = 0;
            return n;
        }
        // No room now: curl keeps the piece and hands it over again after unpausing.
        self->paused = true;
        return CURL_WRITEFUNC_PAUSE;
    }

    // Runs the transfer until `done()` holds, the transfer ends, or `deadline` passes.
    template <typename Done>
    Status drive(Clock::time_point deadline, Done done) {
        for (;;) {
            int running = 0;
            if (CURLMcode mc = curl_multi_perform(multi.get(), &running); mc != CURLM_OK) {
                return Error{curl_multi_strerror(mc)};
            }
            int queued = 0;
            while (CURLMsg* msg = curl_multi_info_read(multi.get(), &queued)) {
                if (msg->msg == CURLMSG_DONE) {
                    finished = true;
                    result = msg->data.result;
                }
            }
            // A finished transfer counts as success here even when it failed. Callers check
            // `result` themselves.
            if (done() || finished) return Status::success();
            const auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
            if (left.count() <= 0) return Error{"timed out"};
            // Limits the wait to INT_MAX ms, because curl_multi_poll takes an int.
            const int wait_ms = static_cast<int>(std::min<long long>(left.count(), INT_MAX));
            if (CURLMcode mc = curl_multi_poll(multi.get(), nullptr, 0, wait_ms, nullptr);
                mc != CURLM_OK) {
                return Error{curl_multi_strerror(mc)};
            }
        }
    }
};

HttpStream::HttpStream(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
HttpStream::~HttpStream() = default;

Result<std::unique_ptr<HttpStream>> HttpStream::open(const HttpRequest& request) {
    auto impl = std::make_unique<Impl>();
    impl->read_timeout = request.read_timeout;
    impl->multi.reset(curl_multi_init());
    impl->easy.reset(curl_easy_init());
    // The `impl` returned in an error is destroyed; `attached` is still false, so no removal is
    // attempted.
    if (!impl->multi || !impl->easy) return Error{"cannot create the HTTP client"};

    bool has_accept = false;
    for (const std::string& line : request.headers) {
        // A caller's header counts as Accept when its first seven characters are "accept:", in any
        // case.
        has_accept = has_accept || iequals(std::string_view(line).substr(0, 7), "accept:");
        curl_slist* list = curl_slist_append(impl->header_list.get(), line.c_str());
        if (list == nullptr) return Error{"out of memory"};
        // curl_slist_append returns the same head pointer once the list is non-empty. Resetting
        // without releasing first would free the list that was just extended. On failure it
        // returns null and the old list stays owned.
        impl->header_list.release();
        impl->header_list.reset(list);
    }
    if (!has_accept) {
        curl_slist* list = curl_slist_append(impl->header_list.get(), "Accept: */*");
        if (list == nullptr) return Error{"out of memory"};
        impl->header_list.release();
        impl->header_list.reset(list);
    }

    CURL* easy = impl->easy.get();
    // answer_timeout limits both connecting and, below, the whole wait for the head.
    const long timeout_ms = static_cast<long>(request.answer_timeout.count());
    curl_easy_setopt(easy, CURLOPT_URL, request.url.c_str());
    curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
    // With max_redirects 0 libcurl does not follow redirects, and on_header never sets `follows`,
    // so a 3xx becomes the answer.
    if (request.max_redirects > 0) {
        impl->follow_redirects = true;
        curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 1L);
        curl_easy_setopt(easy, CURLOPT_MAXREDIRS, static_cast<long>(request.max_redirects));
        curl_easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    }
    curl_easy_setopt(easy, CURLOPT_HTTP_VERSION, CURL_HTTP_VERSION_1_1);
    curl_easy_setopt(easy, CURLOPT_HTTPHEADER, impl->header_list.get());
    // Keeps libcurl from using signals, for example for name-lookup timeouts.
    curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS, timeout_ms);
    curl_easy_setopt(easy, CURLOPT_BUFFERSIZE, static_cast<long>(request.receive_buffer_size));
    curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, &Impl::on_header);
    curl_easy_setopt(easy, CURLOPT_HEADERDATA, impl.get());
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &Impl::on_body);
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, impl.get());
    if (curl_multi_add_handle(impl->multi.get(), easy) != CURLM_OK) {
        return Error{"cannot start the request"};
    }
    impl->attached = true;

    // Runs until on_header or on_body marks the head done, the transfer ends, or the deadline
    // passes.
    Status head =
        impl->drive(Clock::now() + request.answer_timeout, [&] { return impl->head_done; });
    if (!head) return Error{"no answer: " + head.error().message};
    // The transfer ended before any final head, for example on a connection error or after too
    // many redirects.
    if (!impl->head_done) {
        if (impl->result != CURLE_OK) return Error{curl_easy_strerror(impl->result)};
        return Error{"the answer has no head"};
    }
    return std::make_unique<HttpStream>(std::move(impl));
}

int HttpStream::status() const { return impl_->status; }

std::optional<std::string> HttpStream::header(std::string_view name) const {
    for (const auto& [key, value] : impl_->headers) {
        if (iequals(key, name)) return value;
    }
    return std::nullopt;
}

const std::vector<std::pair<std::string, std::string>>& HttpStream::headers() const {
    return impl_->headers;
}

Result<std::size_t> HttpStream::read(std::span<char> dest) {
    Impl& s = *impl_;
    // An empty buffer returns 0 without driving the transfer.
    if (dest.empty()) return std::size_t{0};
    // Spilled bytes come before anything curl still holds, which keeps the body in order.
    if (s.spill_offset < s.spill.size()) {
        const std::size_t n = std::min(dest.size(), s.spill.size() - s.spill_offset);
        std::memcpy(dest.data(), s.spill.data() + s.spill_offset, n);
        s.spill_offset += n;
        return n;
    }
    // From here until dest is reset below, on_body writes into the caller's buffer.
    s.dest = dest.data();
    s.dest_capacity = dest.size();
    s.dest_used = 0;
    Status driven = Status::success();
    if (s.paused) {
        // Unpausing hands the held piece to the write callback at once.
        s.paused = false;
        // The held piece may already fill dest here, and then no driving is needed.
        curl_easy_pause(s.easy.get(), CURLPAUSE_CONT);
    }
    if (s.dest_used == 0 && !s.finished) {
        driven = s.drive(Clock::now() + s.read_timeout, [&] { return s.dest_used > 0; });
    }
    const std::size_t got = s.dest_used;
    s.dest = nullptr;
    s.dest_capacity = 0;
    s.dest_used = 0;
    // Bytes that arrived are returned even if the drive then failed; a later read reports the
    // failure.
    if (got > 0) return got;
    if (!driven) return Error{"read failed: " + driven.error().message};
    if (s.finished && s.result != CURLE_OK) return Error{curl_easy_strerror(s.result)};
    // Finished without error and no bytes left: the body has ended.
    if (s.finished) return std::size_t{0};
    return Error{"read failed"};
}

}  // namespace telvo
