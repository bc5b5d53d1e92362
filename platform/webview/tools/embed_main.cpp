// telvo_embed: the build's tool for compiled-in data.
//
//   telvo_embed assets <built page folder> <output.cpp> <namespace> <function>
//   telvo_embed icon <icon.ico | -> <output.cpp> <namespace> <function>
//
// "-" as the icon makes a plain stand-in icon. Exit code 0 on success, 1 with a message on
// standard error otherwise.
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "platform/webview/tools/asset_pack.h"
#include "platform/webview/tools/icon_decode.h"

namespace {

using telvo::Status;
using namespace telvo::webview::tools;

Status run_icon(const std::string& input, const std::string& out, const std::string& ns,
                const std::string& fn) {
    if (input == "-") return write_icon_source(placeholder_icon(256), out, ns, fn);
    std::ifstream in(input, std::ios::binary);
    if (!in) return telvo::Error{"cannot open " + input};
    std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), {});
    telvo::Result<RgbaImage> image = decode_ico_png(bytes);
    if (!image) return telvo::Error{input + ": " + image.error().message};
    return write_icon_source(*image, out, ns, fn);
}

}  // namespace

int main(int argc, char** argv) {
    const std::vector<std::string> args(argv + 1, argv + argc);
    Status done =
        telvo::Error{"usage: telvo_embed assets|icon <input> <output.cpp> <namespace> <function>"};
    if (args.size() == 5 && args[0] == "assets") {
        done = pack_assets({args[1], args[2], args[3], args[4]});
    } else if (args.size() == 5 && args[0] == "icon") {
        done = run_icon(args[1], args[2], args[3], args[4]);
    }
    if (!done) {
        std::fprintf(stderr, "telvo_embed: %s\n", done.error().message.c_str());
        return 1;
    }
    return 0;
}
