// Download engine figures: one download attempt, the digest of a file, the unpacking of an
// archive, each timed; plus helpers that make the test data and measure another program's peak
// memory. bench/download/run.sh puts them next to curl, openssl and bsdtar.
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <zlib.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "telvo/src/download/run_download.h"
#include "telvo/src/download/sha256_hex.h"
#include "telvo/src/download/testing/zip_builder.h"
#include "telvo/src/download/unzip_package.h"

namespace {

using Clock = std::chrono::steady_clock;

// Converts the steady-clock time since start into fractional seconds, so adjustments to the system
// clock during a run do not distort the figures.
double seconds_since(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// ru_maxrss is a high-water mark for this whole process, in kibibytes on Linux, so a value read
// after unzipping also covers anything the process did before.
long peak_rss_kib() {
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

// Counts every event, as the page would receive it, without keeping them.
// Also notes when the check began, which separates the transfer from the digest check.
class CountingApp : public telvo::webview::AppHandle {
  public:
    // The event name is ignored and every event is accepted. Each payload containing the quoted
    // word Validating overwrites the time stamp, so the last such event sets it.
    bool emit_all(std::string_view, std::string payload) override {
        bytes += payload.size();
        ++count;
        if (payload.find("\"Validating\"") != std::string::npos) validating = Clock::now();
        return true;
    }
    std::atomic<std::uint64_t> count{0};
    std::atomic<std::uint64_t> bytes{0};
    Clock::time_point validating{};
};

// Compressible but not trivial content: runs of pseudo-random words.
std::string make_data(std::size_t size, std::mt19937_64& rng) {
    // The eight entries are indexed by rng() % 8. About one draw in four appends a single random
    // byte instead, so the data mixes repeated words with noise.
    static const char* words[] = {"brindlehub ", "firmware ",  "update ",      "package ",
                                  "telvo ",      "installer ", "\x01\x02\x03", "0123456789 "};
    std::string data;
    data.reserve(size);
    // The last word can overshoot size by a few bytes; the resize below trims the string to
    // exactly size.
    while (data.size() < size) {
        if (rng() % 4 == 0) {
            data.push_back(static_cast<char>(rng()));
        } else {
            data += words[rng() % 8];
        }
    }
    data.resize(size);
    return data;
}

// Runs one timed download attempt. The bool channel is made inline and nothing is ever sent on it;
// its Sender lives in the temporary pair until download_attempt returns.
int download(const char* url, const char* checksum, const char* folder) {
    auto app = std::make_shared<CountingApp>();
    telvo::DownloadJob job(url, checksum, telvo::EVENT_BH, app);
    const auto start = Clock::now();
    const telvo::Status result =
        telvo::download_attempt(job, telvo::make_channel<bool>().second, {folder});
    const double secs = seconds_since(start);
    // transfer runs from the start to the last Validating event, so secs minus transfer is the
    // time spent on the digest check.
    const double transfer = std::chrono::duration<double>(app->validating - start).count();
    // The rate divides job.total by the whole time, check included; for example, 512 MiB in 4 s
    // prints 128.
    std::printf("download %s seconds=%.3f transfer=%.3f bytes=%llu events=%llu MiB/s=%.0f\n",
                result ? "ok" : result.error().message.c_str(), secs, transfer,
                static_cast<unsigned long long>(job.total),
                static_cast<unsigned long long>(app->count.load()),
                static_cast<double>(job.total) / secs / 1048576.0);
    return result ? 0 : 1;
}

// Only sha256_hex_fd is timed, not the open. An unopenable path returns 1 without printing
// anything.
int digest(const char* path) {
    const int fd = ::open(path, O_RDONLY);
    if (fd < 0) return 1;
    const auto start = Clock::now();
    const std::string hex = telvo::sha256_hex_fd(fd);
    std::printf("digest %s seconds=%.3f\n", hex.c_str(), seconds_since(start));
    ::close(fd);
    return 0;
}

// peak_rss_kib is read after unpacking, so it covers the unzip's peak.
int unzip(const char* package, const char* folder) {
    const auto start = Clock::now();
    const telvo::UnzipResult result = telvo::unzip_package(package, folder);
    std::printf("unzip %s seconds=%.3f files=%zu peak_rss_kib=%ld\n", result.ok ? "ok" : "FAILED",
                seconds_since(start), result.written.size(), peak_rss_kib());
    return result.ok ? 0 : 1;
}

// Seed 1 makes every run write the same bytes. Because they are pseudo-random 64-bit words, the
// package is incompressible.
int make_package(std::size_t mib, const char* out_path) {
    std::FILE* out = std::fopen(out_path, "wb");
    if (out == nullptr) return 1;
    std::mt19937_64 rng(1);
    // 1 << 17 words of 8 bytes each is 1048576 bytes.
    std::vector<std::uint64_t> block(1 << 17);  // 1 MiB
    for (std::size_t i = 0; i < mib; ++i) {
        for (auto& word : block) word = rng();
        std::fwrite(block.data(), 8, block.size(), out);
    }
    // fclose reports buffered write errors, so its result decides the exit code.
    return std::fclose(out) == 0 ? 0 : 1;
}

// Entries of about 16 MiB, cycling through Deflate, bzip2 and Zstandard. Not exactly 16 MiB:
// bsdtar 3.6.2 reports a Zstandard entry of exactly 16 MiB as truncated.
int make_archive(std::size_t mib, const char* out_path) {
    std::FILE* out = std::fopen(out_path, "wb");
    if (out == nullptr) return 1;
    telvo::testing::ZipBuilder builder(out);
    std::mt19937_64 rng(2);
    // These are ZIP method numbers in the order named above; i % 3 cycles through them.
    const std::uint16_t methods[] = {8, 12, 93};
    constexpr std::size_t kEntryMiB = 16;
    // Entries are added while i * 16 < mib, so the count rounds up: mib = 40 gives entries 0, 1
    // and 2, about 48 MiB.
    for (std::size_t i = 0; i * kEntryMiB < mib; ++i) {
        // (16 << 20) - 4099 = 16773117 bytes per entry. Seed 2 keeps this data apart from
        // make_package's data.
        const std::string data = make_data((kEntryMiB << 20) - 4099, rng);
        const std::uint16_t method = methods[i % 3];
        // The CRC and size passed to add_raw are those of the uncompressed data, while the bytes
        // added are already compressed.
        const auto crc = static_cast<std::uint32_t>(
            crc32_z(0, reinterpret_cast<const Bytef*>(data.data()), data.size()));
        builder.add_raw({.name = "payload/part" + std::to_string(i) + ".bin", .method = method},
                        telvo::testing::compress_for_zip(method, data), crc, data.size());
    }
    builder.finish();
    return std::fclose(out) == 0 ? 0 : 1;
}

// Runs a command and reports its wall time and peak memory.
int measure(char** argv) {
    const auto start = Clock::now();
    const pid_t child = ::fork();
    if (child == 0) {
        ::execvp(argv[0], argv);
        // _exit, not exit, so a failed exec does not flush stdio buffers inherited from the
        // parent; 127 is then reported as the exit code, and a child killed by a signal prints -1.
        _exit(127);
    }
    int status = 0;
    rusage usage{};
    ::wait4(child, &status, 0, &usage);
    std::printf("measure %s seconds=%.3f peak_rss_kib=%ld exit=%d\n", argv[0], seconds_since(start),
                usage.ru_maxrss, WIFEXITED(status) ? WEXITSTATUS(status) : -1);
    return 0;
}

}  // namespace

// Each mode needs an exact argument count; anything else prints usage and returns 2. stoul throws
// on a non-numeric MIB.
int main(int argc, char** argv) {
    const std::string mode = argc > 1 ? argv[1] : "";
    if (mode == "download" && argc == 5) return download(argv[2], argv[3], argv[4]);
    if (mode == "digest" && argc == 3) return digest(argv[2]);
    if (mode == "unzip" && argc == 4) return unzip(argv[2], argv[3]);
    if (mode == "make-package" && argc == 4) return make_package(std::stoul(argv[2]), argv[3]);
    if (mode == "make-archive" && argc == 4) return make_archive(std::stoul(argv[2]), argv[3]);
    // The argument vector stays null-terminated, as execvp needs.
    if (mode == "measure" && argc > 2) return measure(argv + 2);
    std::fprintf(stderr,
                 "usage: %s download URL CHECKSUM FOLDER | digest FILE | unzip PACKAGE FOLDER |\n"
                 "       make-package MIB OUT | make-archive MIB OUT | measure CMD ARGS...\n",
                 argv[0]);
    return 2;
}
