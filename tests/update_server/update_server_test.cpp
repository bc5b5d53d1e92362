/*
 * Tests the update server end to end over real loopback sockets. Each fixture starts a server on
 * an ephemeral port over a fresh temporary root that holds a 14-byte rec.json. The helpers send
 * raw HTTP text and read until the server closes the connection. The cases cover file serving and
 * recording, POST answers, truncated bodies, gates, stopping held answers, script reloading, and
 * parsing of every script member.
 */
#include "tests/update_server/update_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <fstream>
#include <future>

namespace telvo::testing {
namespace {

namespace fs = std::filesystem;

// Sends `request` raw and reads until the server closes the connection.
std::string exchange_raw(std::uint16_t port, const std::string& request) {
    Fd fd(::socket(AF_INET, SOCK_STREAM, 0));
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(port);
    // A failed connect or send yields an empty answer, which makes the assertions on it fail.
    if (::connect(fd.get(), reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) return {};
    if (!send_all(fd.get(), request)) return {};
    std::string answer;
    char buffer[4096];
    ssize_t n;
    while ((n = ::recv(fd.get(), buffer, sizeof buffer, 0)) > 0) answer.append(buffer, n);
    return answer;
}

std::string get(std::uint16_t port, const std::string& path, const std::string& extra = "") {
    // Each extra header must end in CRLF, and the final CRLF closes the head. No Content-Length is
    // sent, so the server reads no body.
    return exchange_raw(port, "GET " + path + " HTTP/1.1\r\nHost: x\r\n" + extra + "\r\n");
}

std::string body_of(const std::string& answer) {
    const auto head_end = answer.find("\r\n\r\n");
    // An answer with no blank line gives an empty body.
    return head_end == std::string::npos ? "" : answer.substr(head_end + 4);
}

class UpdateServerTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // The process id and the test name keep roots apart across parallel runs and different
        // tests.
        root_ = fs::temp_directory_path() /
                ("update_server_" + std::to_string(::getpid()) + "_" +
                 ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(root_);
        std::ofstream(root_ / "rec.json") << R"(["1","/p","c"])";
        auto started = UpdateServer::start({.root = root_});
        ASSERT_TRUE(started) << started.error().message;
        server_ = std::move(*started);
    }
    void TearDown() override {
        // The server is reset first so its threads have stopped before the files they read are
        // removed.
        server_.reset();
        fs::remove_all(root_);
    }

    fs::path root_;
    std::unique_ptr<UpdateServer> server_;
};

TEST_F(UpdateServerTest, ServesFilesAndRecordsRequestsInOrder) {
    const auto answer = get(server_->port(), "/rec.json?x=1", "Accept: */*\r\nUser-Agent: t\r\n");
    EXPECT_TRUE(answer.starts_with("HTTP/1.1 200 OK\r\nContent-Type: application/json\r\n"))
        << answer;
    EXPECT_EQ(body_of(answer), R"(["1","/p","c"])");

    const auto log = server_->requests_for("/rec.json");
    ASSERT_EQ(log.size(), 1u);
    // The log keeps the target with its query, while requests_for matches on the path without it.
    EXPECT_EQ(log[0].target, "/rec.json?x=1");
    const std::vector<std::pair<std::string, std::string>> headers = {
        {"Host", "x"}, {"Accept", "*/*"}, {"User-Agent", "t"}};
    // Headers keep the order and the case in which they were sent.
    EXPECT_EQ(log[0].headers, headers);
}

TEST_F(UpdateServerTest, PostAnswersFromTheConfiguredFileAndKeepsTheBody) {
    server_->answer_post("/BHU", "rec.json");
    const auto answer =
        exchange_raw(server_->port(), "POST /BHU HTTP/1.1\r\nContent-Length: 8\r\n\r\n1A2B3C4D");
    EXPECT_EQ(body_of(answer), R"(["1","/p","c"])");
    ASSERT_TRUE(server_->wait_for_requests("/BHU", 1));
    // The body is kept exactly as the 8 bytes announced by Content-Length.
    EXPECT_EQ(server_->requests_for("/BHU")[0].body, "1A2B3C4D");
}

TEST_F(UpdateServerTest, DropsTheConnectionAfterSomeBodyBytes) {
    server_->set_rule("/rec.json", {.drop_after = 3});
    const auto answer = get(server_->port(), "/rec.json");
    // The head still announces all 14 bytes of rec.json, while only the first 3 arrive.
    EXPECT_NE(answer.find("Content-Length: 14\r\n"), std::string::npos);
    EXPECT_EQ(body_of(answer), R"(["1)");
}

TEST_F(UpdateServerTest, GateHoldsRequestsUntilReleased) {
    server_->gate("/rec.json");
    auto answer = std::async(std::launch::async, [&] { return get(server_->port(), "/rec.json"); });
    // Requests are recorded before the gate, so this returns while the answer is still held. The
    // 50 ms check then shows that nothing has come back yet.
    ASSERT_TRUE(server_->wait_for_requests("/rec.json", 1));
    EXPECT_EQ(answer.wait_for(std::chrono::milliseconds(50)), std::future_status::timeout);
    server_->release("/rec.json");
    EXPECT_EQ(body_of(answer.get()), R"(["1","/p","c"])");
}

TEST_F(UpdateServerTest, StopEndsStalledAndSilentAnswers) {
    server_->set_rule("/rec.json", {.stall_body = true});
    server_->set_rule("/silent", {.no_answer = true});
    auto stalled =
        std::async(std::launch::async, [&] { return get(server_->port(), "/rec.json"); });
    auto silent = std::async(std::launch::async, [&] { return get(server_->port(), "/silent"); });
    ASSERT_TRUE(server_->wait_for_requests("/rec.json", 1));
    ASSERT_TRUE(server_->wait_for_requests("/silent", 1));
    // stop() shuts down both sockets and signals the eventfd, which ends the stalled body and the
    // silent hold, so both futures finish.
    server_->stop();
    // The head may or may not have gone out before the stop; a body never does.
    EXPECT_EQ(body_of(stalled.get()), "");
    // With no_answer nothing at all is sent, not even a head.
    EXPECT_EQ(silent.get(), "");
}

TEST_F(UpdateServerTest, ScriptFileIsReadAgainWhenItChanges) {
    const fs::path script = root_ / "script.json";
    std::ofstream(script) << R"({"rules": {"/rec.json": {"status": 500}}})";
    // A second server with its own ephemeral port reads the script when it starts. It stops when
    // `started` leaves scope.
    auto started = UpdateServer::start({.root = root_, .script_file = script});
    ASSERT_TRUE(started);
    const auto port = (*started)->port();
    EXPECT_TRUE(get(port, "/rec.json").starts_with("HTTP/1.1 500 "));
    // Each request re-reads the script file, so the next request sees the new text. The "*" rule
    // sets only the content type, so the status stays 200.
    std::ofstream(script) << R"({"rules": {"*": {"content_type": "text/html"}}})";
    const auto answer = get(port, "/rec.json");
    EXPECT_TRUE(answer.starts_with("HTTP/1.1 200 OK\r\nContent-Type: text/html\r\n")) << answer;
}

TEST(ServerScriptTest, ReadsEveryRuleMember) {
    const auto script = parse_server_script(R"({
        "post": {"/BHU": "bhu.json"},
        "rules": {"/p": {"status": 404, "content_type": "text/html", "omit_headers": ["ETag"],
                         "extra_headers": {"Location": "/q"}, "body": "b", "chunk_bytes": 2,
                         "chunk_delay_ms": 30, "stall_body": true, "no_answer": true,
                         "drop_after": 5, "ignore_range": true, "etag": "\"e\"",
                         "force_416": true}}})");
    ASSERT_TRUE(script) << script.error().message;
    EXPECT_EQ(script->post_files.at("/BHU"), "bhu.json");
    const ServerRule& rule = script->rules.at("/p");
    EXPECT_EQ(rule.status, 404);
    EXPECT_EQ(rule.content_type, "text/html");
    EXPECT_EQ(rule.omit_headers, std::vector<std::string>{"ETag"});
    EXPECT_EQ(rule.extra_headers.at(0).second, "/q");
    EXPECT_EQ(rule.body, "b");
    EXPECT_EQ(rule.chunk_bytes, 2u);
    EXPECT_EQ(rule.chunk_delay, std::chrono::milliseconds(30));
    EXPECT_TRUE(rule.stall_body && rule.no_answer && rule.ignore_range && rule.force_416);
    EXPECT_EQ(rule.drop_after, 5u);
    EXPECT_EQ(rule.etag, "\"e\"");
    // Invalid JSON, and a string where status needs a number, both come back as errors rather than
    // exceptions.
    EXPECT_FALSE(parse_server_script("{"));
    EXPECT_FALSE(parse_server_script(R"({"rules": {"/p": {"status": "x"}}})"));
}

}  // namespace
}  // namespace telvo::testing
