// A temporary stdio stream for code that prints, and what was printed to it.
#pragma once

#include <cstdio>
#include <string>

namespace telvo::varnook::testing {

class CapturedOutput {
  public:
    CapturedOutput() : file_(std::tmpfile()) {}
    CapturedOutput(const CapturedOutput&) = delete;
    CapturedOutput& operator=(const CapturedOutput&) = delete;
    ~CapturedOutput() {
        if (file_ != nullptr) std::fclose(file_);
    }

    std::FILE* file() const { return file_; }

    std::string text() const {
        std::fflush(file_);
        std::rewind(file_);
        std::string out;
        for (int c; (c = std::fgetc(file_)) != EOF;) out += static_cast<char>(c);
        return out;
    }

  private:
    std::FILE* file_;
};

}  // namespace telvo::varnook::testing
