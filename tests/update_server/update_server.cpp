/*
 * start() opens an eventfd for stopping and a loopback listener, then runs accept_loop on a thread
 * of its own. Each accepted socket gets a Connection in connections_ and a thread running serve.
 * serve reads the request, picks its rule after re-reading the script file, records it, waits at
 * any gate, then holds the socket or writes the planned response. Rules, gates, the log and the
 * connection list share mutex_, and changed_ wakes the gate and request waiters. stop() sets
 * stopping_, shuts the sockets, signals the eventfd so every poll returns, then joins the acceptor
 * and all connection threads.
 */
#include "tests/update_server/update_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <iostream>
#include <iterator>

#include "tests/update_server/planned_response.h"

namespace telvo::testing {
namespace {

Error os_error(const std::string& what) { return Error{what + ": " + std::strerror(errno)}; }

std::optional<std::string> read_text(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) return std::nullopt;
    return std::string(std::istreambuf_iterator<char>(in), {});
}

}  // namespace

UpdateServer::UpdateServer(Key, Options options) : options_(std::move(options)) {}

Result<std::unique_ptr<UpdateServer>> UpdateServer::start(Options options) {
    auto server = std::make_unique<UpdateServer>(Key{}, std::move(options));
    // Nothing ever reads the eventfd, so once stop() writes to it, it stays readable and every
    // later wait_readable returns kStopped.
    server->stop_event_ = Fd(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK));
    if (!server->stop_event_.valid()) return os_error("eventfd");
    server->listener_ = Fd(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
    const int fd = server->listener_.get();
    if (fd < 0) return os_error("socket");
    const int on = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(server->options_.port);
    const std::string where = "127.0.0.1:" + std::to_string(server->options_.port);
    if (::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        return os_error("bind " + where);
    }
    if (::listen(fd, 128) != 0) return os_error("listen " + where);
    socklen_t length = sizeof address;
    // The bound address is read back so that a requested port 0 yields the ephemeral port the
    // kernel chose.
    if (::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        return os_error("getsockname");
    }
    server->port_ = ntohs(address.sin_port);
    // The script is loaded before any request arrives, so its rules apply from the first answer.
    server->reload_script();
    server->acceptor_ = std::thread([s = server.get()] { s->accept_loop(); });
    // If an earlier step returns an error, destroying `server` still calls stop(). stop() then
    // finds no threads to join.
    return server;
}

UpdateServer::~UpdateServer() { stop(); }

std::string UpdateServer::url() const { return "http://127.0.0.1:" + std::to_string(port_); }

void UpdateServer::set_rule(const std::string& path, ServerRule rule) {
    std::lock_guard lock(mutex_);
    rules_[path] = std::move(rule);
}

void UpdateServer::clear_rules() {
    std::lock_guard lock(mutex_);
    rules_.clear();
}

void UpdateServer::answer_post(const std::string& path, const std::string& file) {
    std::lock_guard lock(mutex_);
    post_files_[path] = file;
}

void UpdateServer::gate(const std::string& path) {
    std::lock_guard lock(mutex_);
    gates_.insert(path);
}

void UpdateServer::gate_body(const std::string& path) {
    std::lock_guard lock(mutex_);
    body_gates_.insert(path);
}

void UpdateServer::release(const std::string& path) {
    {
        std::lock_guard lock(mutex_);
        gates_.erase(path);
        body_gates_.erase(path);
    }
    // Notifying after unlocking wakes every pass_gate waiter, and each one rechecks its own set.
    changed_.notify_all();
}

std::vector<RecordedRequest> UpdateServer::requests() const {
    std::lock_guard lock(mutex_);
    return log_;
}

std::vector<RecordedRequest> UpdateServer::requests_for(std::string_view path) const {
    std::lock_guard lock(mutex_);
    std::vector<RecordedRequest> matching;
    std::ranges::copy_if(log_, std::back_inserter(matching),
                         [&](const RecordedRequest& r) { return r.path == path; });
    return matching;
}

bool UpdateServer::wait_for_requests(std::string_view path, std::size_t count,
                                     std::chrono::milliseconds timeout) const {
    std::unique_lock lock(mutex_);
    // The predicate recounts matching entries on each wakeup. record() notifies after every
    // request, so the wait ends as soon as the count is reached.
    return changed_.wait_for(lock, timeout, [&] {
        return static_cast<std::size_t>(std::ranges::count_if(
                   log_, [&](const auto& r) { return r.path == path; })) >= count;
    });
}

void UpdateServer::stop() {
    {
        std::lock_guard lock(mutex_);
        // A second call returns at once, so the destructor does nothing more after an explicit
        // stop().
        if (stopping_) return;
        stopping_ = true;
        for (const auto& connection : connections_) {
            // Shutting down each live socket ends blocking recv and send calls in serve threads.
            // Connections that have finished carry fd -1 and are skipped.
            if (connection.fd >= 0) ::shutdown(connection.fd, SHUT_RDWR);
        }
    }
    changed_.notify_all();
    const std::uint64_t one = 1;
    // Writing to the eventfd wakes the acceptor and every poll in serve, hold and the chunk
    // delays.
    [[maybe_unused]] const auto n = ::write(stop_event_.get(), &one, sizeof one);
    if (acceptor_.joinable()) acceptor_.join();
    std::list<Connection> all;
    {
        std::lock_guard lock(mutex_);
        // The joins run outside the lock because finishing serve threads take mutex_ to mark
        // themselves done. The acceptor has already been joined, so no connection can be added
        // after this splice.
        all.splice(all.end(), connections_);
    }
    for (auto& connection : all) connection.thread.join();
    listener_ = Fd();
}

void UpdateServer::accept_loop() {
    for (;;) {
        if (wait_readable(listener_.get(), stop_event_.get(), std::chrono::milliseconds(-1)) !=
            WaitResult::kReady) {
            return;
        }
        Fd socket(::accept4(listener_.get(), nullptr, nullptr, SOCK_CLOEXEC));
        // A failed accept is skipped, and the loop goes back to waiting.
        if (!socket.valid()) continue;
        // Heads and bodies go out in separate writes; do not let the second wait for an ACK.
        const int on = 1;
        ::setsockopt(socket.get(), IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
        // Finished connections are joined here so their threads do not pile up over a long run.
        reap_finished();
        std::lock_guard lock(mutex_);
        // This check is made under the lock so that no connection is added after stop() has taken
        // the list. Returning closes the new socket.
        if (stopping_) return;
        // connections_ is a list, so the Connection reference captured by the thread stays valid
        // while other entries are added or spliced away.
        Connection& connection = connections_.emplace_back();
        connection.fd = socket.get();
        connection.thread = std::thread([this, &connection, s = std::move(socket)]() mutable {
            serve(connection, std::move(s));
        });
    }
}

void UpdateServer::reap_finished() {
    std::list<Connection> finished;
    {
        std::lock_guard lock(mutex_);
        for (auto it = connections_.begin(); it != connections_.end();) {
            const auto next = std::next(it);
            if (it->done) finished.splice(finished.end(), connections_, it);
            it = next;
        }
    }
    for (auto& connection : finished) connection.thread.join();
}

void UpdateServer::serve(Connection& connection, Fd socket) {
    const int fd = socket.get();
    if (auto request = read_request(fd, stop_event_.get())) {
        std::optional<std::string> post_file;
        // The rule is copied out, so a later set_rule or script change does not alter an answer
        // already in progress.
        const ServerRule rule = rule_for(request->path, post_file);
        // Recording comes before the gate, so wait_for_requests sees a gated request while its
        // answer is still held.
        record(*request);
        if (pass_gate(gates_, request->path)) {
            if (rule.no_answer) {
                hold(fd);
            } else {
                const auto plan = plan_response(*request, options_.root, post_file, rule);
                write_response(fd, plan.head(), plan.body, rule, request->path);
            }
        }
    }
    // Forget the descriptor before it closes so that stop() never shuts down a reused number.
    std::lock_guard lock(mutex_);
    connection.fd = -1;
    connection.done = true;
}

void UpdateServer::record(const RecordedRequest& request) {
    {
        std::lock_guard lock(mutex_);
        log_.push_back(request);
        if (!options_.log_file.empty()) {
            // The file is opened in append mode for each request while mutex_ is held, so lines
            // from concurrent requests never interleave.
            std::ofstream(options_.log_file, std::ios::app) << request.to_json_line() << '\n';
        }
    }
    changed_.notify_all();
}

void UpdateServer::reload_script() {
    if (options_.script_file.empty()) return;
    const auto text = read_text(options_.script_file);
    if (!text) return;
    std::lock_guard lock(mutex_);
    // Unchanged text is not parsed again. script_text_ is updated even when parsing fails, so a
    // broken script is reported once and the previous rules stay until the file changes again.
    if (*text == script_text_) return;
    script_text_ = *text;
    auto script = parse_server_script(*text);
    if (!script) {
        std::cerr << "telvo-test-server: script " << options_.script_file << ": "
                  << script.error().message << " (keeping the previous rules)\n";
        return;
    }
    // A valid script replaces all rules and POST files, including those set through set_rule and
    // answer_post.
    rules_ = std::move(script->rules);
    post_files_ = std::move(script->post_files);
}

ServerRule UpdateServer::rule_for(const std::string& path, std::optional<std::string>& post_file) {
    reload_script();
    std::lock_guard lock(mutex_);
    if (const auto it = post_files_.find(path); it != post_files_.end()) post_file = it->second;
    // An exact path beats "*", and with neither the default rule serves the file plainly.
    // post_file is filled whichever rule applies.
    if (const auto it = rules_.find(path); it != rules_.end()) return it->second;
    if (const auto it = rules_.find("*"); it != rules_.end()) return it->second;
    return {};
}

bool UpdateServer::pass_gate(const std::set<std::string>& gates, const std::string& path) {
    std::unique_lock lock(mutex_);
    // The wait wakes on release(), stop() or any other notify and rechecks the gate. It returns
    // false when the server stopped, and the caller then sends nothing more.
    changed_.wait(lock, [&] { return stopping_ || !gates.contains(path); });
    return !stopping_;
}

void UpdateServer::write_response(int fd, const std::string& head, std::string_view body,
                                  const ServerRule& rule, const std::string& path) {
    if (!send_all(fd, head)) return;
    if (rule.stall_body) return hold(fd);
    // Only the body is shortened, and the head already sent keeps its Content-Length. A 14-byte
    // file with drop_after 3 announces 14 bytes and sends 3 before the connection closes.
    if (rule.drop_after) body = body.substr(0, std::min(*rule.drop_after, body.size()));
    // A chunk_bytes of 0 sends the body as one piece.
    const std::size_t piece = rule.chunk_bytes > 0 ? rule.chunk_bytes : body.size();
    bool first = true;
    while (!body.empty()) {
        // The delay comes before every piece, the first included. A stop cuts it short and ends
        // the answer.
        if (rule.chunk_delay.count() > 0 &&
            !sleep_unless_stopped(stop_event_.get(), rule.chunk_delay)) {
            return;
        }
        const auto part = body.substr(0, piece);
        if (!send_all(fd, part)) return;
        body.remove_prefix(part.size());
        // The body gate is checked once, after the first piece and only if more remains. With a
        // 14-byte body and chunk_bytes 5, 5 bytes go out, the gate is waited on, then 5 and 4
        // bytes follow.
        if (first && !body.empty() && !pass_gate(body_gates_, path)) return;
        first = false;
    }
}

void UpdateServer::hold(int fd) {
    char sink[4096];
    while (wait_readable(fd, stop_event_.get(), std::chrono::milliseconds(-1)) ==
           WaitResult::kReady) {
        // Incoming bytes are thrown away. The hold ends when the peer closes, recv fails, or the
        // stop descriptor fires.
        if (::recv(fd, sink, sizeof sink, 0) <= 0) return;
    }
}

}  // namespace telvo::testing
