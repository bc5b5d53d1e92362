// Where the platform layer finds the kernel's views of the machine.
//
// Product code uses the defaults (/sys, /proc). Unit tests point a SystemPaths at a fixture
// tree; whole-program tests bind a fixture tree over /sys in a private mount namespace instead.
// No other file spells out these roots.
#pragma once

#include <filesystem>

namespace telvo {

struct SystemPaths {
    std::filesystem::path sys = "/sys";
    std::filesystem::path proc = "/proc";
};

}  // namespace telvo
