/*
 * Runs plan_response directly against a throwaway root that holds a 10-byte "pkg/a.zip" and a
 * small "rec.json", without any server or socket. The cases cover range and If-Range handling, the
 * rule overrides, path refusal and POST answering. Each test gets its own directory, which
 * TearDown removes afterwards.
 */
#include "tests/update_server/planned_response.h"

#include <gtest/gtest.h>

#include <fstream>

namespace telvo::testing {
namespace {

namespace fs = std::filesystem;

class PlannedResponseTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // The random seed and the test name make the directory distinct for each test, so tests
        // never see each other's files.
        root_ = fs::temp_directory_path() /
                ("planned_response_" +
                 std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
                 ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(root_ / "pkg");
        // Ten bytes whose values match their offsets, so a range body such as "456789" shows
        // directly which bytes were served.
        std::ofstream(root_ / "pkg" / "a.zip", std::ios::binary) << "0123456789";
        std::ofstream(root_ / "rec.json") << R"({"ap_version":"1"})";
    }
    void TearDown() override { fs::remove_all(root_); }

    // Request path and target are set to the same string. POST is not covered by this helper and
    // is built by hand further down.
    PlannedResponse get(std::string path, std::vector<std::pair<std::string, std::string>> headers,
                        const ServerRule& rule = {}) {
        RecordedRequest request;
        request.method = "GET";
        request.path = request.target = std::move(path);
        request.headers = std::move(headers);
        return plan_response(request, root_, std::nullopt, rule);
    }

    // Returns the first header whose name matches case-insensitively, or nullopt when none does.
    static std::optional<std::string> header(const PlannedResponse& r, std::string_view name) {
        for (const auto& [k, v] : r.headers) {
            if (iequals(k, name)) return v;
        }
        return std::nullopt;
    }

    fs::path root_;
};

TEST_F(PlannedResponseTest, RangesFollowTheEntityTag) {
    // The computed tag depends on the file's modification time, so it is read back from a plain
    // GET instead of being written out.
    const std::string etag = *header(get("/pkg/a.zip", {}), "ETag");
    struct Case {
        const char* name;
        std::vector<std::pair<std::string, std::string>> headers;
        ServerRule rule;
        int status;
        std::string body;
        std::optional<std::string> content_range;
    };
    const Case cases[] = {
        {"whole file", {}, {}, 200, "0123456789", std::nullopt},
        {"open range", {{"Range", "bytes=4-"}}, {}, 206, "456789", "bytes 4-9/10"},
        {"closed range", {{"Range", "bytes=2-3"}}, {}, 206, "23", "bytes 2-3/10"},
        {"range at the end", {{"Range", "bytes=10-"}}, {}, 416, "", "bytes */10"},
        {"If-Range matches",
         {{"Range", "bytes=8-"}, {"If-Range", etag}},
         {},
         206,
         "89",
         "bytes 8-9/10"},
        {"If-Range differs",
         {{"Range", "bytes=8-"}, {"If-Range", "\"old\""}},
         {},
         200,
         "0123456789",
         std::nullopt},
        {"range ignored",
         {{"Range", "bytes=8-"}},
         {.ignore_range = true},
         200,
         "0123456789",
         std::nullopt},
        {"changed tag",
         {{"Range", "bytes=8-"}, {"If-Range", etag}},
         {.etag = "\"new\""},
         200,
         "0123456789",
         std::nullopt},
        {"forced 416", {}, {.force_416 = true}, 416, "", "bytes */10"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto r = get("/pkg/a.zip", c.headers, c.rule);
        EXPECT_EQ(r.status, c.status);
        EXPECT_EQ(r.body, c.body);
        EXPECT_EQ(header(r, "Content-Range"), c.content_range);
        // Checked for every case to confirm that Content-Length always follows the final body,
        // including the empty 416 body.
        EXPECT_EQ(header(r, "Content-Length"), std::to_string(c.body.size()));
    }
}

TEST_F(PlannedResponseTest, RulesShapeStatusAndHeaders) {
    const auto plain = get("/rec.json", {});
    EXPECT_EQ(header(plain, "Content-Type"), "application/json");

    // The rule forces the status and content type, while the body stays the served file's.
    const auto html = get("/rec.json", {}, {.status = 404, .content_type = "text/html"});
    EXPECT_EQ(html.status, 404);
    EXPECT_EQ(header(html, "Content-Type"), "text/html");
    EXPECT_EQ(html.body, plain.body);

    // The lowercase "etag" shows that omission ignores case.
    const auto bare = get("/pkg/a.zip", {}, {.omit_headers = {"etag", "Content-Length"}});
    EXPECT_FALSE(header(bare, "ETag"));
    EXPECT_FALSE(header(bare, "Content-Length"));

    // The omission runs before extra headers are added, so this rule replaces the computed length
    // while the body keeps all ten bytes.
    const auto replaced =
        get("/pkg/a.zip", {},
            {.omit_headers = {"Content-Length"}, .extra_headers = {{"Content-Length", "0"}}});
    EXPECT_EQ(header(replaced, "Content-Length"), "0");
    EXPECT_EQ(replaced.body, "0123456789");

    // "/x" does not exist, so the planned 404 is overridden to a redirect by the rule.
    const auto moved = get("/x", {}, {.status = 302, .extra_headers = {{"Location", "/rec.json"}}});
    EXPECT_EQ(moved.status, 302);
    EXPECT_EQ(header(moved, "Location"), "/rec.json");
}

TEST_F(PlannedResponseTest, RefusesPathsOutsideTheRootAndMissingFiles) {
    // Both paths have a ".." segment and are refused with 400 before any file lookup.
    EXPECT_EQ(get("/../etc/passwd", {}).status, 400);
    EXPECT_EQ(get("/pkg/../../x", {}).status, 400);
    EXPECT_EQ(get("/missing.json", {}).status, 404);
    // A directory is not a regular file, so it is answered like a missing one.
    EXPECT_EQ(get("/pkg", {}).status, 404);
}

TEST_F(PlannedResponseTest, PostAnswersFromTheConfiguredFile) {
    // The request body is not used. The answer comes from the configured rec.json, which is
    // resolved under root.
    RecordedRequest request{.method = "POST", .target = "/BHU", .path = "/BHU", .body = "1A2B"};
    const auto r = plan_response(request, root_, std::string("rec.json"), {});
    EXPECT_EQ(r.status, 200);
    EXPECT_EQ(r.body, R"({"ap_version":"1"})");
    EXPECT_EQ(header(r, "Content-Type"), "application/json");
}

}  // namespace
}  // namespace telvo::testing
