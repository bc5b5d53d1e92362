/*
 * Checks the main window's pieces without opening a window: the mode chosen from real matcher
 * results for the compiled declaration, the exact text print_mask writes, the window settings, and
 * the compiled context's identity, icon and assets.
 */
#include "telvo/src/main/setup_main_window.h"

#include <gtest/gtest.h>

#include <cstring>
#include <sstream>

#include "telvo/src/main/compiled_context.h"
#include "telvo/src/main/main_window.h"

namespace telvo {
namespace {

// Splits on whitespace, so an empty line yields no arguments at all, which is how the case with no
// arguments is formed.
std::vector<std::string> split(const std::string& line) {
    std::istringstream in(line);
    std::vector<std::string> out;
    for (std::string w; in >> w;) out.push_back(w);
    return out;
}

// Every line goes through match_cli. Window cases such as "query --all --all", "query -a", "query
// --all=1" and "query --bios --bhu" can only come from a failed match, because any flag counted by
// a successful match would choose the command line.
TEST(DecideMode, OnlyQueryWithAFlagAnswersTheCommandLine) {
    const struct {
        const char* line;
        RunMode mode;
    } cases[] = {
        {"query --bios", RunMode::command_line},
        {"query --bhu", RunMode::command_line},
        {"query --all", RunMode::command_line},
        {"query --bios --all", RunMode::command_line},
        {"query --all --bhu", RunMode::command_line},
        {"query --bios --bhu", RunMode::window},
        {"query", RunMode::window},
        {"", RunMode::window},
        {"--help", RunMode::window},
        {"-h", RunMode::window},
        {"help", RunMode::window},
        {"query --help", RunMode::window},
        {"--version", RunMode::window},
        {"query --all --all", RunMode::window},
        {"query -a", RunMode::window},
        {"query --verbose", RunMode::window},
        {"query --all=1", RunMode::window},
        {"--bios", RunMode::window},
        {"update --all", RunMode::window},
    };
    for (const auto& c : cases) {
        const auto matches = webview::match_cli(cli_declaration(), "0.3.3", split(c.line));
        EXPECT_EQ(decide_mode(matches), c.mode) << '"' << c.line << '"';
    }
}

TEST(PrintMask, DigitAndOneLineFeed) {
    // Masks 0 to 3 are the values check_updates can produce from its two bits.
    for (unsigned mask = 0; mask <= 3; ++mask) {
        std::FILE* f = std::tmpfile();
        ASSERT_NE(f, nullptr);
        print_mask(f, static_cast<std::uint8_t>(mask));
        std::rewind(f);
        char buf[8] = {};
        const std::size_t n = std::fread(buf, 1, sizeof buf, f);
        std::fclose(f);
        EXPECT_EQ(std::string(buf, n), std::to_string(mask) + "\n");
    }
}

TEST(MainWindowConfig, FixedFramelessCentredWindow) {
    const webview::WindowConfig c = main_window_config("/var/lib/QXTELVO_VANILLA/");
    EXPECT_EQ(c.label, "core");
    EXPECT_EQ(c.title, "Telvo");
    EXPECT_EQ(c.page, "index.html");
    EXPECT_EQ(c.width, 560.0);
    EXPECT_EQ(c.height, 315.0);
    EXPECT_FALSE(c.resizable);
    EXPECT_TRUE(c.centered);
    EXPECT_FALSE(c.decorations);
    EXPECT_FALSE(c.fullscreen);
    EXPECT_EQ(c.data_directory, "/var/lib/QXTELVO_VANILLA/");
    EXPECT_EQ(c.browser_args, std::vector<std::string>{"--allow-run-as-system"});
    // Pins the script's exact length, so any change to kMainWindowInitScript must also update this
    // count.
    EXPECT_EQ(c.initialization_script.size(), 256u);
    EXPECT_EQ(c.initialization_script.find('\n'), std::string::npos);
}

TEST(CompiledContext, IdentityIconAndStartPage) {
    const webview::Context c = compiled_context();
    EXPECT_EQ(c.product_name, "Telvo");
    EXPECT_EQ(c.version, "0.3.3");
    EXPECT_EQ(c.identifier, "telvo-vanilla");
    EXPECT_EQ(c.default_icon.width, 256u);
    EXPECT_EQ(c.default_icon.height, 256u);
    // 262144 bytes is 256 × 256 pixels times 4 bytes of RGBA.
    EXPECT_EQ(c.default_icon.rgba.size(), 262144u);
    EXPECT_TRUE(webview::is_semantic_version(c.version));
    // Serving "/" must resolve to the start page key "/index.html" with the HTML type.
    Result<webview::AssetResponse> start = c.assets.serve("/");
    ASSERT_TRUE(start) << start.error().message;
    EXPECT_EQ(start->key, "/index.html");
    EXPECT_EQ(start->mime_type, "text/html");
    // The start page's serialized start data is a record of its own.
    Result<webview::AssetResponse> data = c.assets.serve("/index.txt");
    ASSERT_TRUE(data) << data.error().message;
    EXPECT_EQ(data->key, "/index.txt");
    EXPECT_EQ(std::string(data->body.begin(), data->body.end()),
              R"({"uefiDlSt":"Fetching","bhuDlSt":"Fetching","batteryStatus":null})");
}

}  // namespace
}  // namespace telvo
