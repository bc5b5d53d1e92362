/*
 * Exercises request_record_text against a local server that serves files and can be given per-path
 * rules. The tests cover the Content-Type rule across redirects, UTF-8 decoding, bodies cut short,
 * the headers sent, the redirect limit and transport failures, each reading back the text or the
 * error message.
 */
#include "telvo/src/utils/record_request.h"

#include <gmock/gmock.h>

#include "telvo/src/utils/served_folder_test_util.h"

namespace telvo {
namespace {

using ::testing::HasSubstr;
using testing::ServerRule;

constexpr const char* kDoc = R"(["1.02.3.5","/p.zip","c"])";

class RecordRequestTest : public ServedFolderTest {
  protected:
    void SetUp() override {
        ServedFolderTest::SetUp();
        // Every test starts with kDoc served at /rec.json, which is also where the redirect cases
        // end.
        serve("/rec.json", kDoc);
    }
    Result<std::string> get(const std::string& path) {
        return request_record_text(address() + path);
    }
};

TEST_F(RecordRequestTest, AppliesTheContentTypeRuleAndIgnoresTheStatus) {
    // This is the target of the followed redirect: a lower-case location still counts, libcurl
    // goes on, and only the head of /moved.json is judged. An empty Location, or a chain ending at
    // /no-place, leaves a text/html redirect as the final answer.
    serve("/moved.json", kDoc);
    // A redirect without a place is an answer like any other: its head decides.
    server_->set_rule("/no-place",
                      {.status = 302, .content_type = "text/html", .stall_body = true});
    struct Case {
        const char* name;
        ServerRule rule;
        std::optional<std::string> text;  // nullopt: "Error Media Type"
    };
    // Only the head whose body would be read is judged, and its value must match exactly. Other
    // letter case, parameters and lookalike types are refused, a later duplicate header is
    // ignored, and any status passes.
    const Case cases[] = {
        {"plain", {}, kDoc},
        {"404 with json", {.status = 404}, kDoc},
        {"500 with json", {.status = 500}, kDoc},
        {"charset parameter", {.content_type = "application/json; charset=utf-8"}, std::nullopt},
        {"capital letters", {.content_type = "APPLICATION/JSON"}, std::nullopt},
        {"no Content-Type", {.omit_headers = {"Content-Type"}}, std::nullopt},
        {"html 404",
         {.status = 404, .content_type = "text/html", .body = "<html>x</html>"},
         std::nullopt},
        {"json-ish type", {.content_type = "application/json-seq"}, std::nullopt},
        {"first Content-Type counts", {.extra_headers = {{"Content-Type", "text/plain"}}}, kDoc},
        {"first Content-Type counts, wrong one first",
         {.content_type = "text/plain", .extra_headers = {{"Content-Type", "application/json"}}},
         std::nullopt},
        {"no Content-Length", {.omit_headers = {"Content-Length"}}, kDoc},
        // Refused before the body is read: a stalled body does not hold the answer back.
        {"wrong type, stalled body",
         {.content_type = "text/html", .stall_body = true},
         std::nullopt},
        {"redirect with a lower-case location",
         {.status = 302,
          .content_type = "text/html",
          .extra_headers = {{"location", "/moved.json"}}},
         kDoc},
        {"redirect with an empty Location, stalled body",
         {.status = 302,
          .content_type = "text/html",
          .extra_headers = {{"Location", ""}},
          .stall_body = true},
         std::nullopt},
        {"redirect to a redirect without a place",
         {.status = 302, .content_type = "text/html", .extra_headers = {{"Location", "/no-place"}}},
         std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each round replaces the single rule on /rec.json, so cases do not stack.
        server_->set_rule("/rec.json", c.rule);
        const auto text = get("/rec.json");
        if (c.text) {
            ASSERT_TRUE(text) << text.error().message;
            EXPECT_EQ(*text, *c.text);
        } else {
            ASSERT_FALSE(text);
            EXPECT_EQ(text.error().message, "Error Media Type");
        }
    }
}

TEST_F(RecordRequestTest, DecodesTheBodyAsUtf8) {
    struct Case {
        const char* name;
        std::string body;
        std::string text;
    };
    // The replacement for the stray 0xFF is U+FFFD, encoded as EF BF BD.
    const Case cases[] = {
        {"byte-order mark dropped", "\xEF\xBB\xBF{}", "{}"},
        {"malformed bytes replaced", "[\"\xFF\"]", "[\"\xEF\xBF\xBD\"]"},
        {"empty body", "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        serve("/body.json", c.body);
        const auto text = get("/body.json");
        ASSERT_TRUE(text) << text.error().message;
        EXPECT_EQ(*text, c.text);
    }
}

TEST_F(RecordRequestTest, ABodyCutShortReadsAsEmptyText) {
    // The body breaks off after its head was accepted, so the result is empty text rather than an
    // error.
    server_->set_rule("/rec.json", {.drop_after = 5});
    const auto text = get("/rec.json");
    ASSERT_TRUE(text) << text.error().message;
    EXPECT_EQ(*text, "");
}

TEST_F(RecordRequestTest, SendsOnlyAcceptAndUserAgent) {
    server_->answer_post("/BHU", "rec.json");
    ASSERT_TRUE(get("/rec.json"));
    ASSERT_TRUE(request_record_text(address() + "/BHU", "1A2B3C4D"));
    const auto requests = server_->requests();
    ASSERT_EQ(requests.size(), 2u);

    using Headers = std::vector<std::pair<std::string, std::string>>;
    // libcurl adds Host itself; nothing beyond Host, Accept and User-Agent is sent on the GET.
    const std::string host = "127.0.0.1:" + std::to_string(server_->port());
    EXPECT_EQ(requests[0].method, "GET");
    EXPECT_EQ(requests[0].headers,
              (Headers{{"Host", host}, {"Accept", "*/*"}, {"User-Agent", "telvo/quarterly"}}));

    EXPECT_EQ(requests[1].method, "POST");
    EXPECT_EQ(requests[1].body, "1A2B3C4D");
    // Besides the three shared headers, the POST carries only Content-Length, 8 being the byte
    // count of 1A2B3C4D. The empty Content-Type and Expect entries keep libcurl from adding those
    // headers.
    EXPECT_EQ(requests[1].headers, (Headers{{"Host", host},
                                            {"Accept", "*/*"},
                                            {"User-Agent", "telvo/quarterly"},
                                            {"Content-Length", "8"}}));
}

TEST_F(RecordRequestTest, FollowsRedirectsUpToTen) {
    // /hop/N redirects to /hop/N-1 and /hop/0 to the record.
    for (int n = 0; n <= 11; ++n) {
        const std::string next = n == 0 ? "/rec.json" : "/hop/" + std::to_string(n - 1);
        server_->set_rule("/hop/" + std::to_string(n), {.status = 302,
                                                        .content_type = "text/html",
                                                        .extra_headers = {{"Location", next}},
                                                        .body = "moved"});
    }
    // From /hop/9 the chain takes ten redirects, the limit: /hop/9 down to /hop/0 is nine, and
    // /hop/0 to the record is the tenth.
    const auto ten = get("/hop/9");
    ASSERT_TRUE(ten) << ten.error().message;
    EXPECT_EQ(*ten, kDoc);

    // One more hop exceeds the limit, and the client's message names the redirects.
    const auto eleven = get("/hop/10");
    ASSERT_FALSE(eleven);
    EXPECT_THAT(eleven.error().message, HasSubstr("redirect"));
}

TEST_F(RecordRequestTest, TransportFailuresCarryTheClientMessage) {
    // A stopped server refuses the connection; the message is the client's, not the media-type
    // error.
    server_->stop();
    const auto refused = get("/rec.json");
    ASSERT_FALSE(refused);
    EXPECT_NE(refused.error().message, "Error Media Type");
    EXPECT_FALSE(refused.error().message.empty());

    // An unclosed IPv6 bracket makes the URL malformed.
    const auto malformed = request_record_text("http://[::1/rec.json");
    ASSERT_FALSE(malformed);
    EXPECT_FALSE(malformed.error().message.empty());

    // The .invalid domain is reserved and never resolves.
    const auto unknown_host = request_record_text("http://telvo-test.invalid:2080/rec.json");
    ASSERT_FALSE(unknown_host);
    EXPECT_FALSE(unknown_host.error().message.empty());
}

}  // namespace
}  // namespace telvo
