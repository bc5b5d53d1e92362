/*
 * Builds pieces of generated C++ text (byte array bodies, string literals) and stores a generated
 * file only when its text differs, via a temporary file and a rename.
 */
#include "platform/webview/tools/embed_writer.h"

#include <cstdio>
#include <fstream>
#include <sstream>

namespace telvo::webview::tools {

std::string byte_array_body(std::span<const std::uint8_t> bytes) {
    std::string out;
    // Each value takes at most four characters ("255,") plus one newline per 24 values; every
    // value, the last included, ends with a comma.
    out.reserve(bytes.size() * 5 + bytes.size() / 24 + 2);
    char buf[8];
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        std::snprintf(buf, sizeof buf, "%u,", static_cast<unsigned>(bytes[i]));
        out += buf;
        if (i % 24 == 23) out += '\n';
    }
    return out;
}

std::string cpp_string_literal(std::string_view text) {
    std::string out = "\"";
    char buf[8];
    for (char ch : text) {
        const auto c = static_cast<unsigned char>(ch);
        const bool safe = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') ||
                          (c >= 'A' && c <= 'Z') || c == '/' || c == '.' || c == '-' || c == '_';
        if (safe) {
            out += ch;
        } else {
            // A fixed three-digit octal escape cannot absorb a following digit, unlike a hex
            // escape; a space becomes \040.
            std::snprintf(buf, sizeof buf, "\\%03o", c);
            out += buf;
        }
    }
    out += '"';
    return out;
}

Status write_if_changed(const std::string& path, const std::string& text) {
    {
        std::ifstream in(path, std::ios::binary);
        if (in) {
            std::ostringstream old;
            old << in.rdbuf();
            // An identical file is left untouched, so its modification time stays as it was.
            if (old.str() == text) return Status::success();
        }
    }
    // Writing a ".tmp" sibling and renaming it means a failed write leaves the old file rather
    // than a partial one.
    const std::string tmp = path + ".tmp";
    {
        std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
        if (!out) return Error{"cannot write " + tmp};
        out << text;
        if (!out.flush()) return Error{"cannot write " + tmp};
    }
    if (std::rename(tmp.c_str(), path.c_str()) != 0) return Error{"cannot replace " + path};
    return Status::success();
}

std::string first_line(const std::string& path) {
    std::ifstream in(path);
    std::string line;
    std::getline(in, line);
    return line;
}

}  // namespace telvo::webview::tools
