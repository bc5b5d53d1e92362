// A scriptable HTTP/1.1 update server on 127.0.0.1 for tests and the demo.
//
// It serves files under a root folder (GET/HEAD map the path to a file; ".json" files go out as
// "application/json"; ranges, If-Range and entity tags as a package server does), answers POST
// requests from configured files, records every request, and misbehaves per path on request
// (see ServerRule). Every answer closes its connection.
//
// Thread safety: every member may be called from any thread while the server runs. Requests
// are served each on a thread of their own. Destruction stops the server: held, stalled and
// slow answers end at once.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <list>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "common/result.h"
#include "tests/fixtures/time_limits.h"
#include "tests/update_server/recorded_request.h"
#include "tests/update_server/server_rule.h"
#include "tests/update_server/socket_io.h"

namespace telvo::testing {

class UpdateServer {
  public:
    struct Options {
        std::filesystem::path root{};
        std::uint16_t port = 0;               // 0: an ephemeral port
        std::filesystem::path log_file{};     // empty: no log file; else JSON lines, appended
        std::filesystem::path script_file{};  // empty: none; else re-read whenever it changes
    };

    // Binds 127.0.0.1:port and starts serving; an error when the port cannot be bound.
    static Result<std::unique_ptr<UpdateServer>> start(Options options);

    // Only start() can make the key; it keeps unstarted servers out of tests.
    class Key {
        friend class UpdateServer;
        Key() = default;
    };
    UpdateServer(Key, Options options);
    ~UpdateServer();
    UpdateServer(const UpdateServer&) = delete;
    UpdateServer& operator=(const UpdateServer&) = delete;

    std::uint16_t port() const { return port_; }
    std::string url() const;  // "http://127.0.0.1:<port>"
    const std::filesystem::path& root() const { return options_.root; }

    // Rules by path; "*" applies to every path without its own rule. A script file, when it
    // changes, replaces the rules and POST files set here.
    void set_rule(const std::string& path, ServerRule rule);
    void clear_rules();
    // A POST to `path` answers with `file` (relative to the root).
    void answer_post(const std::string& path, const std::string& file);

    // Requests to a gated path are recorded, then held until release(path) opens the gate.
    void gate(const std::string& path);
    // Answers to a path whose body is gated send the head and the first piece of the body (the
    // rule's chunk_bytes), then hold the rest until release(path).
    void gate_body(const std::string& path);
    void release(const std::string& path);

    std::vector<RecordedRequest> requests() const;
    std::vector<RecordedRequest> requests_for(std::string_view path) const;
    // True once at least `count` requests for `path` arrived; false after `timeout`.
    bool wait_for_requests(std::string_view path, std::size_t count,
                           std::chrono::milliseconds timeout = kHangLimit) const;

    // Stops accepting and ends every connection; idempotent.
    void stop();

  private:
    struct Connection {
        std::thread thread;
        int fd = -1;
        bool done = false;
    };

    void accept_loop();
    void serve(Connection& connection, Fd socket);
    void record(const RecordedRequest& request);
    ServerRule rule_for(const std::string& path, std::optional<std::string>& post_file);
    void reload_script();
    // Waits while `path` is in `gates`; false when the server stops meanwhile.
    bool pass_gate(const std::set<std::string>& gates, const std::string& path);
    void write_response(int fd, const std::string& head, std::string_view body,
                        const ServerRule& rule, const std::string& path);
    void hold(int fd);
    void reap_finished();

    Options options_;
    std::uint16_t port_ = 0;
    Fd listener_;
    Fd stop_event_;
    std::thread acceptor_;

    mutable std::mutex mutex_;
    mutable std::condition_variable changed_;
    bool stopping_ = false;
    std::vector<RecordedRequest> log_;
    std::map<std::string, ServerRule> rules_;
    std::map<std::string, std::string> post_files_;
    std::set<std::string> gates_;
    std::set<std::string> body_gates_;
    std::string script_text_;
    std::list<Connection> connections_;
};

}  // namespace telvo::testing
