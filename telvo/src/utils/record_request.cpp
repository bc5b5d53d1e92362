#include "telvo/src/utils/record_request.h"

#include <curl/curl.h>

#include <algorithm>
#include <cctype>
#include <memory>

#include "telvo/src/utils/settings.h"
#include "telvo/src/utils/utf8_text.h"

namespace telvo {
namespace {

constexpr long kConnectLimitMs = 5'000;
constexpr long kRequestLimitMs = 10'000;
// A record is a few hundred bytes; a server that sends without end must not exhaust memory.
constexpr std::size_t kMaxBodyBytes = 16 * 1024 * 1024;
constexpr std::string_view kJsonType = "application/json";

struct EasyDeleter {
    void operator()(CURL* curl) const { curl_easy_cleanup(curl); }
};
struct SlistDeleter {
    void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};
using Easy = std::unique_ptr<CURL, EasyDeleter>;
using Slist = std::unique_ptr<curl_slist, SlistDeleter>;

bool global_init() {
    static const bool ok = curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK;
    return ok;
}

bool iequals(std::string_view a, std::string_view b) {
    return std::ranges::equal(
        a, b, [](unsigned char x, unsigned char y) { return std::tolower(x) == std::tolower(y); });
}

std::string_view trim(std::string_view s) {
    const auto space = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
    while (!s.empty() && space(s.front())) s.remove_prefix(1);
    while (!s.empty() && space(s.back())) s.remove_suffix(1);
    return s;
}

// What one exchange has seen so far. libcurl hands us the heads of every answer, interim and
// redirect answers included; only the head of the answer whose body we would read counts.
struct Exchange {
    CURL* curl = nullptr;
    std::optional<std::string> content_type;  // first Content-Type of the current head
    bool has_location = false;                // a place libcurl goes on to
    bool head_accepted = false;               // the final head passed the Content-Type rule
    bool media_type_refused = false;
    std::string body;

    bool content_type_ok() const { return content_type && *content_type == kJsonType; }

    // Called at the blank line that ends a head; false aborts the transfer.
    bool end_of_head() {
        long status = 0;
        curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
        if (status < 200) return true;                                   // interim answer
        if (status >= 300 && status < 400 && has_location) return true;  // libcurl follows it
        head_accepted = content_type_ok();
        media_type_refused = !head_accepted;
        return head_accepted;
    }
};

size_t on_header(char* data, size_t size, size_t count, void* user) {
    auto& exchange = *static_cast<Exchange*>(user);
    const std::string_view line(data, size * count);
    if (line.starts_with("HTTP/")) {
        exchange.content_type.reset();
        exchange.has_location = false;
        exchange.head_accepted = false;
    } else if (trim(line).empty()) {
        if (!exchange.end_of_head()) return 0;
    } else if (const auto colon = line.find(':'); colon != std::string_view::npos) {
        const std::string_view name = line.substr(0, colon);
        if (iequals(name, "Content-Type") && !exchange.content_type) {
            exchange.content_type = std::string(trim(line.substr(colon + 1)));
        } else if (iequals(name, "Location") && !trim(line.substr(colon + 1)).empty()) {
            // libcurl ignores an empty Location: such a redirect is the final answer.
            exchange.has_location = true;
        }
    }
    return size * count;
}

size_t on_body(char* data, size_t size, size_t count, void* user) {
    auto& exchange = *static_cast<Exchange*>(user);
    if (exchange.body.size() + size * count > kMaxBodyBytes) return 0;
    exchange.body.append(data, size * count);
    return size * count;
}

}  // namespace

Result<std::string> request_record_text(const std::string& url,
                                        std::optional<std::string_view> post_body) {
    if (!global_init()) return Error{"could not initialise the HTTP client"};
    const Easy easy(curl_easy_init());
    if (!easy) return Error{"could not create an HTTP client"};
    CURL* curl = easy.get();

    // Setting Accept and User-Agent ourselves replaces libcurl's own and fixes their order;
    // the empty Content-Type and Expect entries remove what libcurl would add to a POST.
    Slist headers;
    const std::string user_agent = "User-Agent: " + std::string(UPDATE_USER_AGENT);
    for (const char* line : {"Accept: */*", user_agent.c_str(), "Content-Type:", "Expect:"}) {
        curl_slist* grown = curl_slist_append(headers.get(), line);
        if (!grown) return Error{"could not create an HTTP client"};
        static_cast<void>(headers.release());
        headers.reset(grown);
    }

    char message[CURL_ERROR_SIZE] = {};
    Exchange exchange;
    exchange.curl = curl;
    curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, message);
    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_HTTP_VERSION, CURL_HTTP_VERSION_1_1);
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, kConnectLimitMs);
    curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, kRequestLimitMs);
    curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(curl, CURLOPT_MAXREDIRS, static_cast<long>(MAX_REDIRECTS));
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers.get());
    curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, on_header);
    curl_easy_setopt(curl, CURLOPT_HEADERDATA, &exchange);
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, on_body);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &exchange);
    const std::string body(post_body.value_or(std::string_view{}));
    if (post_body) {
        curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body.size()));
        curl_easy_setopt(curl, CURLOPT_POSTFIELDS, body.c_str());
    }

    const CURLcode rc = curl_easy_perform(curl);
    if (exchange.media_type_refused) return Error{std::string(kMediaTypeError)};
    if (rc != CURLE_OK) {
        // Once the head was accepted, a failure can only be the body's: it reads as no text.
        if (exchange.head_accepted) return std::string();
        return Error{message[0] != '\0' ? std::string(message) : curl_easy_strerror(rc)};
    }
    // A redirect-like answer that libcurl did not follow is the final one after all.
    if (!exchange.head_accepted && !exchange.content_type_ok()) {
        return Error{std::string(kMediaTypeError)};
    }
    return text_from_utf8_lossy(exchange.body);
}

}  // namespace telvo
