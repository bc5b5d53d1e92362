// Keeping this process's descriptors from the programs it starts.
//
// A library may open descriptors that survive exec (libcurl opens its sockets so), so marking
// our own is not enough: the child marks everything above standard error itself, between fork
// and exec.
#pragma once

namespace telvo::process {

// One past the highest descriptor number this process may hold (the soft limit on open
// files). Call it before fork: the limit is not to be asked for between fork and exec.
int descriptor_limit();

// Marks every descriptor from `first` up close-on-exec, with a single close_range call where the
// kernel offers that; on an older kernel, one by one below `limit` (from descriptor_limit()).
// Async-signal-safe: made for the child between fork and exec.
void mark_close_on_exec_from(int first, int limit);

// The one-by-one way: marks each open descriptor in [first, limit) close-on-exec and leaves the
// rest alone. Async-signal-safe.
void mark_each_close_on_exec(int first, int limit);

}  // namespace telvo::process
