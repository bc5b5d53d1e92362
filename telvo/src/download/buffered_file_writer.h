// A small write buffer in front of a file descriptor.
//
// Writes smaller than the buffer are collected; a write at least as large as the buffer goes to
// the file directly (after what is buffered), so large chunks cost no copy.
#pragma once

#include <cstddef>
#include <span>
#include <vector>

#include "common/result.h"

namespace telvo {

class BufferedFileWriter {
  public:
    // `fd` is borrowed: it must outlive the writer.
    BufferedFileWriter(int fd, std::size_t capacity);

    // Fails with the system's message; what was written before the failure stays written and
    // the rest of `data` is dropped.
    Status write(std::span<const char> data);
    // Hands everything buffered to the file.
    Status flush();

  private:
    Status write_all(const char* data, std::size_t size);

    int fd_;
    std::vector<char> buffer_;
    std::size_t used_ = 0;
};

}  // namespace telvo
