// The file name a package URL gives in the data folder.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace telvo {

// The last component of `url` read as a path in which "/" and "\" both separate components.
// Empty and "." components are skipped; when the last remaining component is "..", or none is
// left, the URL has no file name (nullopt).
std::optional<std::string> url_file_name(std::string_view url);

}  // namespace telvo
