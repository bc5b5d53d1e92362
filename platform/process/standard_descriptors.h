// Standard descriptors that a program was started without.
#pragma once

namespace telvo::process {

// Puts /dev/null on each of the descriptors 0, 1 and 2 that is closed, opened the other way
// round (standard input for writing only, standard output and error for reading only), so that
// using one still fails as it did while it was closed, and the next file or connection the
// program opens does not take its number and receive what was meant for standard output.
// Call it first in `main`, before anything is opened. Nothing else can be done when /dev/null
// cannot be opened; the descriptor then stays closed.
void occupy_closed_standard_descriptors();

}  // namespace telvo::process
