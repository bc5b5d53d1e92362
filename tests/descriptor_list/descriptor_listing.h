// Test tools for what a started program inherits: the list-descriptors program (built beside
// this header) and readers of its listing.
//
//   procs->start_detached(list_descriptors_program(), {file.string()});
//   auto listing = wait_for_listing(file);
//   EXPECT_EQ(listed_numbers(*listing), standard_descriptors_open_here());
#pragma once

#include <fcntl.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "common/result.h"
#include "tests/fixtures/time_limits.h"

namespace telvo::testing {

// Lists the descriptors it was started with, one a line as "<number> <target>": to standard
// output or, given a file name, into that file, which appears complete.
inline std::filesystem::path list_descriptors_program() { return TELVO_LIST_DESCRIPTORS; }

// The descriptor numbers of a listing, in its order (ascending).
inline std::vector<int> listed_numbers(const std::string& listing) {
    std::vector<int> numbers;
    std::istringstream lines(listing);
    for (std::string line; std::getline(lines, line);) numbers.push_back(std::stoi(line));
    return numbers;
}

// The listing that a program started without waiting for writes into `file`: complete once the
// file exists. An error when none came before the hang limit.
inline Result<std::string> wait_for_listing(const std::filesystem::path& file) {
    const auto deadline = std::chrono::steady_clock::now() + kHangLimit;
    while (!std::filesystem::exists(file)) {
        if (std::chrono::steady_clock::now() > deadline) {
            return Error{"no listing in " + file.string()};
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Which of the descriptors 0, 1 and 2 this process holds: what a program it starts without
// redirecting them inherits.
inline std::vector<int> standard_descriptors_open_here() {
    std::vector<int> open;
    for (int fd = 0; fd <= 2; ++fd) {
        if (::fcntl(fd, F_GETFD) != -1) open.push_back(fd);
    }
    return open;
}

}  // namespace telvo::testing
