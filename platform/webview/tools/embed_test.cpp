/*
 * Exercises the embed tool on real files: pack_assets output is parsed back with array_bytes and
 * decompressed, icons are encoded as PNG inside a one-entry ICO and decoded again, and
 * cpp_string_literal is checked on its escapes.
 */
#include <gtest/gtest.h>
#include <png.h>

#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/webview/asset_table.h"
#include "platform/webview/tools/asset_pack.h"
#include "platform/webview/tools/embed_writer.h"
#include "platform/webview/tools/icon_decode.h"

namespace fs = std::filesystem;

namespace telvo::webview::tools {
namespace {

std::string read(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

void write(const fs::path& p, const std::string& text) {
    fs::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << text;
}

// The bytes of array `name` in a generated source.
std::vector<std::uint8_t> array_bytes(const std::string& src, const std::string& name) {
    // Finds the declaration "name[] = {" and then its opening brace; the array ends at the next
    // closing brace.
    const std::size_t start = src.find("{", src.find(name + "[] = {"));
    const std::size_t end = src.find("}", start);
    std::vector<std::uint8_t> out;
    std::istringstream in(src.substr(start + 1, end - start - 1));
    for (std::string item; std::getline(in, item, ',');) {
        // Pieces without a digit, such as the empty one after the trailing comma, are skipped;
        // std::stoi skips the leading newlines.
        if (item.find_first_of("0123456789") != std::string::npos) {
            out.push_back(static_cast<std::uint8_t>(std::stoi(item)));
        }
    }
    return out;
}

class EmbedTest : public ::testing::Test {
  protected:
    // One folder per test: CTest runs the cases of this fixture in parallel.
    fs::path dir = fs::path(::testing::TempDir()) /
                   (std::string("telvo_embed_") + std::to_string(getpid()) + "_" +
                    ::testing::UnitTest::GetInstance()->current_test_info()->name());
    void SetUp() override {
        // Clears whatever an earlier interrupted run left in this folder.
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    void TearDown() override { fs::remove_all(dir); }
};

TEST_F(EmbedTest, PackedTableDecompressesToEveryFile) {
    write(dir / "page/index.html", "<!DOCTYPE html><p>\xe4\xb8\xad</p>");
    write(dir / "page/_next/static/a b.js", std::string(3000, 'x'));
    const fs::path out = dir / "table.cpp";
    ASSERT_TRUE(pack_assets({(dir / "page").string(), out.string(), "ns", "assets"}));
    const std::string src = read(out);
    EXPECT_NE(src.find("std::span<const telvo::webview::AssetRecord> assets()"), std::string::npos);
    // Keys are sorted; "/_next/static/a b.js" comes first.
    EXPECT_NE(src.find("{\"/_next/static/a\\040b.js\", kAsset0}"), std::string::npos);
    // The space in "a b.js" is written as the octal escape \040 above; arrays are numbered in key
    // order, so index.html gets kAsset1.
    EXPECT_NE(src.find("{\"/index.html\", kAsset1}"), std::string::npos);
    Result<std::vector<std::uint8_t>> first = brotli_decompress(array_bytes(src, "kAsset0"));
    Result<std::vector<std::uint8_t>> second = brotli_decompress(array_bytes(src, "kAsset1"));
    ASSERT_TRUE(first && second);
    EXPECT_EQ(std::string(first->begin(), first->end()), std::string(3000, 'x'));
    EXPECT_EQ(std::string(second->begin(), second->end()), "<!DOCTYPE html><p>\xe4\xb8\xad</p>");
}

TEST_F(EmbedTest, ChangedPageChangesTheTable) {
    write(dir / "page/index.html", "one");
    const fs::path out = dir / "table.cpp";
    ASSERT_TRUE(pack_assets({(dir / "page").string(), out.string(), "ns", "assets"}));
    const std::string before = read(out);
    ASSERT_TRUE(pack_assets({(dir / "page").string(), out.string(), "ns", "assets"}));
    // An unchanged folder must give byte-identical output; a new file changes the file list, so
    // the next run writes a table holding its key.
    EXPECT_EQ(read(out), before);
    write(dir / "page/extra.css", "body{}");
    ASSERT_TRUE(pack_assets({(dir / "page").string(), out.string(), "ns", "assets"}));
    EXPECT_NE(read(out).find("/extra.css"), std::string::npos);
}

TEST_F(EmbedTest, EmptyOrMissingFolderFails) {
    fs::create_directories(dir / "empty");
    EXPECT_FALSE(pack_assets({(dir / "empty").string(), (dir / "t.cpp").string(), "n", "f"}));
    EXPECT_FALSE(pack_assets({(dir / "missing").string(), (dir / "t.cpp").string(), "n", "f"}));
}

std::vector<std::uint8_t> png_of(const RgbaImage& img) {
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    image.width = img.width;
    image.height = img.height;
    image.format = PNG_FORMAT_RGBA;
    png_alloc_size_t size = 0;
    // The first call, with no buffer, only reports the needed size; the second writes the PNG and
    // the vector is shrunk to the size written. Stride 0 lets libpng derive rows from width and
    // format.
    EXPECT_TRUE(
        png_image_write_to_memory(&image, nullptr, &size, 0, img.pixels.data(), 0, nullptr));
    std::vector<std::uint8_t> out(size);
    EXPECT_TRUE(
        png_image_write_to_memory(&image, out.data(), &size, 0, img.pixels.data(), 0, nullptr));
    out.resize(size);
    return out;
}

std::vector<std::uint8_t> ico_of(const std::vector<std::uint8_t>& png) {
    // ICONDIR (6 bytes) and one 16-byte entry, then the PNG.
    std::vector<std::uint8_t> ico(22 + png.size(), 0);
    // Byte 2 is the type (1 for icon), byte 4 the image count; in the entry, offset 4 is the plane
    // count, 6 the bits per pixel, 8 to 11 the little-endian PNG size and 12 the PNG's start,
    // right after the 22 header bytes.
    ico[2] = 1;
    ico[4] = 1;
    ico[6 + 4] = 1;
    ico[6 + 6] = 32;
    const auto size = static_cast<std::uint32_t>(png.size());
    for (int i = 0; i < 4; ++i) ico[6 + 8 + i] = static_cast<std::uint8_t>(size >> (8 * i));
    ico[6 + 12] = 22;
    std::copy(png.begin(), png.end(), ico.begin() + 22);
    return ico;
}

TEST(IconDecode, PngInsideIconComesOutAsRgba) {
    RgbaImage original = placeholder_icon(256);
    original.pixels[0] = 0x12;  // a corner pixel that differs from the fill
    // A half-transparent alpha on the first pixel checks that alpha, not only colour, survives the
    // round trip.
    original.pixels[3] = 0x80;
    Result<RgbaImage> decoded = decode_ico_png(ico_of(png_of(original)));
    ASSERT_TRUE(decoded) << decoded.error().message;
    EXPECT_EQ(decoded->width, 256u);
    EXPECT_EQ(decoded->height, 256u);
    // 256 × 256 pixels at 4 bytes each is 262144 bytes.
    EXPECT_EQ(decoded->pixels.size(), 262144u);
    EXPECT_EQ(decoded->pixels, original.pixels);
}

TEST(IconDecode, DamagedIconsFail) {
    std::vector<std::uint8_t> good = ico_of(png_of(placeholder_icon(16)));
    // 40 bytes keep the whole 22-byte header but only 18 bytes of the PNG.
    std::vector<std::uint8_t> truncated(good.begin(), good.begin() + 40);
    std::vector<std::uint8_t> bad_offset = good;
    // Bytes 18 and 19 are the upper half of the image offset, which then points far past the end
    // of the file.
    bad_offset[18] = 0xff, bad_offset[19] = 0xff;
    std::vector<std::uint8_t> bitmap = good;
    bitmap[22] = 0x28;  // a BITMAPINFOHEADER instead of PNG
    for (const auto& ico : {std::vector<std::uint8_t>{}, truncated, bad_offset, bitmap}) {
        EXPECT_FALSE(decode_ico_png(ico));
    }
}

TEST(CppStringLiteral, EscapesEverythingOutsideTheSafeSet) {
    EXPECT_EQ(cpp_string_literal("/a-b_c.js"), "\"/a-b_c.js\"");
    // Quote, backslash, question mark and newline become octal 042, 134, 077 and 012.
    EXPECT_EQ(cpp_string_literal("\"\\?\n"), "\"\\042\\134\\077\\012\"");
}

}  // namespace
}  // namespace telvo::webview::tools
