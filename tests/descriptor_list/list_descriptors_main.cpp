// list-descriptors: prints the descriptors it was started with, one a line as "<number>
// <target>" in ascending order, so that a test can see what a started program inherits.
//
//   list-descriptors          writes the list to standard output
//   list-descriptors FILE     writes it to FILE.tmp, then renames that to FILE, so that FILE
//                             appears complete
//
// The directory it reads the list from is left out. Exits 1 when the list cannot be read or
// written.
#include <dirent.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <string>
#include <utility>
#include <vector>

namespace {

std::string link_target(int fd) {
    const std::string link = "/proc/self/fd/" + std::to_string(fd);
    std::string target(4096, '\0');
    const ssize_t n = ::readlink(link.c_str(), target.data(), target.size());
    if (n < 0) return "?";
    target.resize(static_cast<std::size_t>(n));
    return target;
}

// Read before anything else is opened: the directory's own descriptor is the only one added.
bool list_descriptors(std::vector<std::pair<int, std::string>>& out) {
    DIR* dir = ::opendir("/proc/self/fd");
    if (dir == nullptr) return false;
    const int own = ::dirfd(dir);
    std::vector<int> numbers;
    while (const dirent* entry = ::readdir(dir)) {
        const std::string name = entry->d_name;
        if (name.empty() || name.find_first_not_of("0123456789") != std::string::npos) continue;
        const int fd = std::atoi(name.c_str());
        if (fd != own) numbers.push_back(fd);
    }
    for (int fd : numbers) out.emplace_back(fd, link_target(fd));
    ::closedir(dir);
    std::sort(out.begin(), out.end());
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::pair<int, std::string>> descriptors;
    if (!list_descriptors(descriptors)) return 1;
    std::string text;
    for (const auto& [fd, target] : descriptors) text += std::to_string(fd) + " " + target + "\n";
    if (argc < 2) {
        std::cout << text << std::flush;
        return std::cout ? 0 : 1;
    }
    const std::string file = argv[1];
    const std::string part = file + ".tmp";
    std::ofstream(part, std::ios::binary) << text;
    return std::rename(part.c_str(), file.c_str()) == 0 ? 0 : 1;
}
