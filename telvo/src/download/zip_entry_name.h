// Where an archive entry's name puts it below the data folder.
#pragma once

#include <filesystem>
#include <optional>
#include <string_view>

namespace telvo {

struct EntryTarget {
    // Below the data folder, with "." and ".." resolved; empty for the folder itself.
    std::filesystem::path relative;
    // The name ends in "/": a folder to create.
    bool is_folder = false;
};

// Refuses (nullopt) a name that holds a NUL, begins with a separator or a drive ("C:"), or
// whose ".." components, read left to right with "/" and "\" both separating, would at any point
// climb above the data folder. Only a final "/" makes a folder; a file name ending in "\" names
// no file and is refused too.
std::optional<EntryTarget> entry_target(std::string_view name);

}  // namespace telvo
