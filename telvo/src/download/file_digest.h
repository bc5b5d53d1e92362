// The SHA-256 digest of a file that is still being appended to, computed on a thread of its own
// while the writer goes on, so that the check at the end costs little more than the last bytes.
//
// The digest is of the file's bytes, read from its first byte to its end as finish() finds it:
// the same as reading the finished file, only started earlier. The writer must only add bytes
// after the end (append, or write after the current size) while a FileDigest reads.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>

namespace telvo {

class FileDigest {
  public:
    // Starts reading `fd`, which must stay open until finish() or destruction.
    explicit FileDigest(int fd);
    ~FileDigest();
    FileDigest(const FileDigest&) = delete;
    FileDigest& operator=(const FileDigest&) = delete;

    // The file has grown; cheap, callable after every write.
    void grew();
    // Reads on to the end of the file as it now is and returns the upper-case hexadecimal
    // digest; when a read fails part-way, the digest covers the bytes read until then. Empty
    // when the digest could not be made at all.
    std::string finish();

  private:
    void run(int fd);

    std::mutex mutex_;
    std::condition_variable changed_;
    std::uint64_t generation_ = 0;
    bool finishing_ = false;
    std::string result_;
    std::thread thread_;
};

}  // namespace telvo
