/*
 * Tests the asset table: how request paths resolve to stored keys, that served bodies come back
 * decompressed with a MIME type, that an empty table answers nothing, that brotli_decompress
 * refuses damaged input, and how guess_mime_type picks a type. The fixture Brotli-compresses a set
 * of bodies with compress and builds one AssetTable from them, so each lookup test runs against
 * known keys and contents.
 */
#include "platform/webview/asset_table.h"

#include <brotli/encode.h>
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

namespace telvo::webview {
namespace {

// Sizes the buffer to Brotli's worst case plus slack, passes its capacity in `size` and gets back
// the bytes written, then trims to that. A failed encode marks the test failed but still returns
// the buffer.
std::vector<std::uint8_t> compress(const std::string& text) {
    std::vector<std::uint8_t> out(BrotliEncoderMaxCompressedSize(text.size()) + 16);
    std::size_t size = out.size();
    EXPECT_TRUE(BrotliEncoderCompress(5, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_GENERIC, text.size(),
                                      reinterpret_cast<const std::uint8_t*>(text.data()), &size,
                                      out.data()));
    out.resize(size);
    return out;
}

std::string text_of(const std::vector<std::uint8_t>& bytes) { return {bytes.begin(), bytes.end()}; }

// A table shaped like the page's build: a start page, a not-found page, assets with and without
// extensions and a hashed folder.
class AssetTableTest : public ::testing::Test {
  protected:
    AssetTableTest() {
        const std::vector<std::pair<std::string, std::string>> files = {
            {"/index.html", "<!DOCTYPE html>start"},
            {"/404.html", "<!DOCTYPE html>not found"},
            {"/index.txt", "page data"},
            {"/logo.png", "\x89PNG logo"},
            {"/_next/static/media/logo.abc123.png", "\x89PNG logo"},
            {"/about.html", "<!DOCTYPE html>about"},
            {"/dir/page one.html", "spaced"},
            {"/noext", "plain bytes"},
        };
        for (const auto& [key, body] : files) {
            keys_.push_back(key);
            blobs_.push_back(compress(body));
        }
        // Records are made only after the first loop has filled keys_ and blobs_, so no later
        // push_back moves the elements a record was taken from.
        for (std::size_t i = 0; i < keys_.size(); ++i) records_.push_back({keys_[i], blobs_[i]});
        table_ = AssetTable(records_);
    }
    std::vector<std::string> keys_;
    std::vector<std::vector<std::uint8_t>> blobs_;
    std::vector<AssetRecord> records_;
    AssetTable table_;
};

// An empty path or "/" gives the start page; a query, a fragment and one trailing "/" are cut off;
// "/about" finds "/about.html"; "%20" and "%6E" are decoded before lookup, while a dangling "%"
// matches nothing; anything unmatched falls back to "/index.html".
TEST_F(AssetTableTest, LookupOrder) {
    const struct {
        const char* request;
        const char* key;
    } cases[] = {
        {"", "/index.html"},
        {"/", "/index.html"},
        {"/index.html", "/index.html"},
        {"/index.html/", "/index.html"},
        {"/index.html?x=1", "/index.html"},
        {"/index.html#top", "/index.html"},
        {"/index.html/?x=1#f", "/index.html"},
        {"/about", "/about.html"},
        {"/about/", "/about.html"},
        {"/logo.png", "/logo.png"},
        {"/logo", "/index.html"},  // not "/404.html": the not-found page is never a fallback
        {"/missing.js", "/index.html"},
        {"/dir/page%20one", "/dir/page one.html"},
        {"/%6Eoext", "/noext"},
        {"/noext%", "/index.html"},
        {"/index.html//", "/index.html"},   // only one trailing "/" is dropped ...
        {"/../index.html", "/index.html"},  // ... and nothing walks outside the table
    };
    for (const auto& c : cases) {
        EXPECT_EQ(table_.resolve(c.request).value_or("<none>"), c.key) << c.request;
    }
}

TEST_F(AssetTableTest, ServesDecompressedBodiesWithTypes) {
    Result<AssetResponse> page = table_.serve("/");
    // The streamed error text is only evaluated when the assertion fails, so error() is not read
    // on success.
    ASSERT_TRUE(page) << page.error().message;
    EXPECT_EQ(text_of(page->body), "<!DOCTYPE html>start");
    EXPECT_EQ(page->mime_type, "text/html");
    Result<AssetResponse> a = table_.serve("/logo.png");
    Result<AssetResponse> b = table_.serve("/_next/static/media/logo.abc123.png");
    ASSERT_TRUE(a && b);
    // The same body is stored under a plain and a hashed path, and both keys serve the same
    // decompressed bytes.
    EXPECT_EQ(a->body, b->body);
    EXPECT_EQ(a->mime_type, "image/png");
}

TEST(AssetTableEmpty, WithoutStartPageNothingAnswers) {
    AssetTable empty;
    EXPECT_FALSE(empty.resolve("/"));
    EXPECT_FALSE(empty.serve("/index.html"));
}

// 5000 'x' plus "tail" decompresses to 5004 bytes; dropping the last two bytes, appending one zero
// byte, or four 0xff bytes must each fail.
TEST(BrotliDecompress, RejectsDamagedStreams) {
    std::vector<std::uint8_t> good = compress(std::string(5000, 'x') + "tail");
    ASSERT_TRUE(brotli_decompress(good));
    EXPECT_EQ(brotli_decompress(good)->size(), 5004u);

    std::vector<std::uint8_t> truncated(good.begin(), good.end() - 2);
    EXPECT_FALSE(brotli_decompress(truncated));
    std::vector<std::uint8_t> trailing = good;
    trailing.push_back(0);
    EXPECT_FALSE(brotli_decompress(trailing));
    const std::array<std::uint8_t, 4> garbage = {0xff, 0xff, 0xff, 0xff};
    EXPECT_FALSE(brotli_decompress(garbage));
}

// An extension matches without regard to case ("/a.CSS"); a key without one is typed from its
// body, and a dot in a folder name ("/dir.v2/blob") is no extension, so an unrecognised body gives
// application/octet-stream.
TEST(GuessMimeType, ByNameThenByContent) {
    const struct {
        const char* key;
        std::string body;
        const char* mime;
    } cases[] = {
        {"/a.js", "", "text/javascript"},
        {"/a.CSS", "", "text/css"},
        {"/favicon.ico", "", "image/vnd.microsoft.icon"},
        {"/index.txt", "", "text/plain"},
        {"/font.woff2", "", "font/woff2"},
        {"/blob", "\x89PNG....", "image/png"},
        {"/page", "<!DOCTYPE html>", "text/html"},
        {"/dir.v2/blob", "??", "application/octet-stream"},
    };
    for (const auto& c : cases) {
        std::vector<std::uint8_t> body(c.body.begin(), c.body.end());
        EXPECT_EQ(guess_mime_type(c.key, body), c.mime) << c.key;
    }
}

}  // namespace
}  // namespace telvo::webview
