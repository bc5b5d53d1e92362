#include "telvo/src/download/url_file_name.h"

namespace telvo {

std::optional<std::string> url_file_name(std::string_view url) {
    // Walk backwards: the first component that is neither empty nor "." decides.
    std::size_t end = url.size();
    while (end > 0) {
        const std::size_t sep = url.find_last_of("/\\", end - 1);
        const std::size_t begin = sep == std::string_view::npos ? 0 : sep + 1;
        const std::string_view component = url.substr(begin, end - begin);
        if (!component.empty() && component != ".") {
            if (component == "..") return std::nullopt;
            // A NUL would cut the name short at the system call and name another file.
            if (component.find('\0') != std::string_view::npos) return std::nullopt;
            return std::string(component);
        }
        if (sep == std::string_view::npos) break;
        end = sep;
    }
    return std::nullopt;
}

}  // namespace telvo
