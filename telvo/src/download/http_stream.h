// One HTTP GET whose body is pulled by the caller, read by read, each with its own time limit.
//
// The caller decides when to read, so it can look at other things (a stop request) before every
// read and hand each chunk on as it comes. Redirects are followed up to the request's limit, to
// http and https places only, with the same headers; the answer is the last one.
#pragma once

#include <chrono>
#include <cstddef>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "common/result.h"

namespace telvo {

struct HttpRequest {
    std::string url;
    // Header lines "Name: value", sent in this order. Accept "*/*" is sent unless given here.
    std::vector<std::string> headers;
    // The longest wait for the answer's head (connecting included), and for each read of the
    // body.
    std::chrono::milliseconds answer_timeout{30'000};
    std::chrono::milliseconds read_timeout{30'000};
    // The most one read of the socket takes in.
    std::size_t receive_buffer_size = 1 << 20;
    // Redirects followed before the request fails; 0: a 3xx answer is the answer.
    int max_redirects = 0;
};

class HttpStream {
  public:
    // Sends `request` and waits until the head of the answer has arrived. Fails with the
    // client's message when the URL is unusable, the connection fails, no head comes in time, or
    // a redirect leads too far or to another scheme.
    static Result<std::unique_ptr<HttpStream>> open(const HttpRequest& request);
    ~HttpStream();
    HttpStream(const HttpStream&) = delete;
    HttpStream& operator=(const HttpStream&) = delete;

    int status() const;
    // The first header of that name (compared ignoring case), its value without the whitespace
    // around it; nullopt when the answer has none.
    std::optional<std::string> header(std::string_view name) const;
    const std::vector<std::pair<std::string, std::string>>& headers() const;

    // Reads up to `dest.size()` bytes of the body, waiting at most the request's read_timeout
    // for the first of them. 0 means the body has ended; a broken connection, a body shorter than
    // announced and a timeout are errors.
    Result<std::size_t> read(std::span<char> dest);

    struct Impl;
    // Made by open(); Impl is the connection's private state.
    explicit HttpStream(std::unique_ptr<Impl> impl);

  private:
    std::unique_ptr<Impl> impl_;
};

}  // namespace telvo
