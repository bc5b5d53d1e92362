#include "telvo/src/download/run_download.h"

#include <fcntl.h>
#include <unistd.h>

#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "telvo/src/download/answer_headers.h"
#include "telvo/src/download/download_progress.h"
#include "telvo/src/download/file_digest.h"
#include "telvo/src/download/free_space.h"
#include "telvo/src/download/http_stream.h"
#include "telvo/src/download/partial_file.h"
#include "telvo/src/download/sha256_hex.h"
#include "telvo/src/download/url_file_name.h"

namespace telvo {
namespace {

// What the client takes from the socket at a time. A read still gathers up to READ_BUFFER_SIZE;
// smaller socket reads keep the bytes in the processor's cache on their way to the file, which
// measured about twice as fast on loopback as 1 MiB socket reads.
constexpr std::size_t kSocketReceiveSize = 64 * 1024;

// Every attempt's last word to the page. One that ended without its own closing event (done, a
// pause, a failed check) pauses with the bytes held: after a lost connection, a refused request
// or a server that is down, the row would otherwise go on showing a download that no longer
// runs, and no click would lead on. Then every stop still waiting is taken: each asked to pause
// a download that has ended now, and one left queued would pause the next attempt (a resume
// clicked once) as soon as it reads.
void end_attempt(DownloadJob& job, bool closed, Receiver<bool>& stop) {
    if (!closed) {
        emit_progress(job, {job.total, job.progress->get(), DownloadState::Paused, false, true});
    }
    while (stop.try_recv()) {
    }
}

class Attempt {
  public:
    Attempt(DownloadJob& job, Receiver<bool> stop, PartialFile file, const DownloadOptions& options)
        : job_(job),
          stop_(std::move(stop)),
          file_(std::move(file)),
          answer_timeout_(options.answer_timeout),
          read_timeout_(options.read_timeout) {}
    ~Attempt() {
        // The digest thread reads the file held: it ends before the file is closed.
        digest_.reset();
        file_.close();
    }
    Attempt(const Attempt&) = delete;
    Attempt& operator=(const Attempt&) = delete;

    // The attempt, then its end (end_attempt).
    Status run();

  private:
    Status attempt();
    void emit() { emit_progress(job_, payload_); }
    Result<std::unique_ptr<HttpStream>> send_request();
    Status take_answer_head(const HttpStream& answer);
    // The read loop; success means "go on to the check".
    Status read_body(HttpStream& answer);
    // Makes the file held end where the answer's bytes begin, before anything is written;
    // `held` follows. An error when they cannot land there; the bytes held are kept then.
    Status make_landing(std::uint64_t& held);
    // A pause the page can resume: the file held stays for a later attempt.
    void emit_pause();
    Status check();

    DownloadJob& job_;
    Receiver<bool> stop_;
    PartialFile file_;
    std::chrono::milliseconds answer_timeout_;
    std::chrono::milliseconds read_timeout_;
    DownloadProgress payload_;
    // Hashes the file held while the body arrives, so that the check need not read it again.
    std::optional<FileDigest> digest_;
    // Where the answer's bytes start, when it tells.
    std::optional<std::uint64_t> range_first_;
};

Status Attempt::run() {
    Status outcome = attempt();
    // Bytes still in the writer reach the file before the page is told: the attempt it may
    // start next takes the file's size for the bytes held.
    digest_.reset();
    file_.close();
    // "Done", a pause and a failed check leave the payload at what they sent; every other end
    // leaves it at "Downloading".
    const bool closed =
        payload_.background == DownloadState::Done || payload_.background == DownloadState::Paused;
    end_attempt(job_, closed, stop_);
    return outcome;
}

Status Attempt::attempt() {
    if (job_.done) {
        payload_.background = DownloadState::Done;
        emit();
        return Status::success();
    }
    if (open_partial_file(file_, false)) job_.progress->set(file_.held_size().value_or(0));

    Result<std::unique_ptr<HttpStream>> answer = send_request();
    if (!answer) return answer.error();
    HttpStream& stream = **answer;
    const int status = stream.status();
    // A refused answer's head tells about an error page, not the package: its size and entity
    // tag would spoil the next attempt (its If-Range above all).
    if (status != 416 && (status < 200 || status > 299)) return Error{std::to_string(status)};
    if (Status head = take_answer_head(stream); !head) return head;
    if (!file_.has_writer()) return Error{"cannot open " + file_.partial_path.string()};

    if (status == 416) {
        payload_.total = job_.total;
        payload_.ongoing = job_.progress->get();
        emit();
        return check();
    }
    // Without a range, an answer carries the package from its first byte, whatever was asked.
    if (status != 206 && !range_first_) range_first_ = 0;
    if (Status body = read_body(stream); !body) return body;
    return check();
}

Result<std::unique_ptr<HttpStream>> Attempt::send_request() {
    HttpRequest request;
    request.url = job_.url;
    request.answer_timeout = answer_timeout_;
    request.read_timeout = read_timeout_;
    request.receive_buffer_size = kSocketReceiveSize;
    request.max_redirects = MAX_REDIRECTS;
    request.headers.push_back("User-Agent: " + job_.user_agent);
    if (!job_.etag.empty()) request.headers.push_back("If-Range: " + job_.etag);
    request.headers.push_back("Range: bytes=" + std::to_string(job_.progress->get()) + "-");
    request.headers.push_back("Accept: */*");
    return HttpStream::open(request);
}

Status Attempt::take_answer_head(const HttpStream& answer) {
    if (const auto value = answer.header("Content-Range")) {
        const std::optional<ContentRange> range = parse_content_range(*value);
        if (!range) return Error{"Content-Range does not read: " + *value};
        job_.total = range->size;
        range_first_ = range->first;
        (void)open_partial_file(file_, false);
    } else if (const auto length = answer.header("Content-Length")) {
        const auto size = visible_ascii(*length) ? parse_u64(*length) : std::nullopt;
        if (!size) return Error{"Content-Length is not a number"};
        job_.total = *size;
        // Whole package from its first byte: a partial file opened only now starts anew.
        (void)open_partial_file(file_, true);
    }
    if (const auto etag = answer.header("ETag")) {
        const std::string tag = visible_ascii(*etag) ? *etag : std::string();
        if (!job_.etag.empty() && job_.etag != tag) return Error{"resource unavaliable"};
        job_.etag = tag;
    }
    return Status::success();
}

Status Attempt::read_body(HttpStream& answer) {
    ProgressCell& cell = *job_.progress;
    std::unique_lock lock(cell.mutex);
    std::uint64_t& held = cell.held;
    held = file_.held_size().value_or(0);
    const Status landing = held < job_.total ? make_landing(held) : Status::success();
    payload_.total = job_.total;
    payload_.ongoing = held;
    emit();
    if (!landing) return landing;
    if (held == job_.total) return Status::success();

    payload_.background = DownloadState::Downloading;
    digest_.emplace(file_.file.get());
    std::vector<char> buffer(READ_BUFFER_SIZE);
    for (;;) {
        if (const std::optional<bool> stop = stop_.try_recv(); stop && *stop) {
            (void)file_.writer->flush();
            emit_pause();
            return Error{"paused"};
        }
        Result<std::size_t> read = answer.read(buffer);
        if (!read) return read.error();
        if (*read == 0) {
            if (held != job_.total) emit_pause();
            return Status::success();
        }
        // Nothing is written past the job's total, even when it is 0 because no answer gave a
        // size: a body that runs on (an endless one, or one whose size nothing announced) must
        // not fill the disk. What came within the total is kept for the check.
        std::size_t take = *read;
        const bool beyond = held > job_.total || take > job_.total - held;
        if (beyond) take = held < job_.total ? static_cast<std::size_t>(job_.total - held) : 0;
        if (take > 0) {
            // Bytes added to a finished package must not sit under its final name unchecked.
            Status written = set_aside_final(file_)
                                 ? file_.writer->write(std::span<const char>(buffer.data(), take))
                                 : Status(Error{"cannot set the final file aside"});
            if (!written) {
                payload_.resumable = true;
                emit();
                return Status::success();
            }
            digest_->grew();
            held += take;
            payload_.ongoing = held;
            emit();
        }
        if (beyond) {
            emit_pause();
            return Status::success();
        }
    }
}

Status Attempt::make_landing(std::uint64_t& held) {
    // A size no disk holds must not fill the data folder's disk on every attempt. What must fit
    // is the rest after the bytes held, also when the answer goes back to an earlier byte: the
    // cut below frees as much as the answer then brings again.
    const std::optional<std::uint64_t> space = free_space_of(file_.folder->fd());
    if (space && job_.total - held > *space) return Error{"the package does not fit on the disk"};
    if (!range_first_ || *range_first_ == held) return Status::success();
    // Bytes from a later byte would leave a gap that nothing fills.
    if (*range_first_ > held) {
        return Error{"the answer starts at byte " + std::to_string(*range_first_)};
    }
    // From an earlier byte (a server or cache that answers every resume from byte 0), the
    // answer replaces what the file holds from there on. A finished package is set aside first:
    // its final name never holds a cut file.
    const int fd = file_.file.get();
    if (!set_aside_final(file_) || ::ftruncate(fd, static_cast<off_t>(*range_first_)) != 0 ||
        ::lseek(fd, 0, SEEK_END) < 0) {
        return Error{"cannot go back to byte " + std::to_string(*range_first_)};
    }
    held = *range_first_;
    return Status::success();
}

void Attempt::emit_pause() {
    payload_.background = DownloadState::Paused;
    payload_.resumable = true;
    emit();
}

Status Attempt::check() {
    payload_.background = DownloadState::Validating;
    emit();
    (void)file_.writer->flush();
    const std::string digest = digest_ ? digest_->finish() : sha256_hex_fd(file_.file.get());
    const int dir = file_.folder->fd();
    if (!digest.empty() && equal_ignoring_case(digest, job_.checksum)) {
        if (!file_.holds_final &&
            ::renameat(dir, file_.partial_name.c_str(), dir, file_.final_name.c_str()) != 0) {
            // The checked bytes stay under the partial name, where the next attempt checks them
            // again and renames them once the final name is free. They are sound, so the page
            // shows a pause it can resume: not a damaged package, nor "Validating" for good.
            emit_pause();
            return Error{"cannot rename " + file_.partial_path.string()};
        }
        job_.done = true;
        payload_.background = DownloadState::Done;
        emit();
        return Status::success();
    }
    (void)::unlinkat(dir, file_.partial_name.c_str(), 0);
    // A finished package that no longer matches must not stay where installers are taken from.
    if (file_.holds_final) (void)::unlinkat(dir, file_.final_name.c_str(), 0);
    job_.progress->set(0);
    payload_.ongoing = 0;
    payload_.background = DownloadState::Paused;
    payload_.corrupted = true;
    emit();
    return Error{"corrupted"};
}

}  // namespace

Status download_attempt(DownloadJob& job, Receiver<bool> stop, const DownloadOptions& options) {
    const std::optional<std::string> name = url_file_name(job.url);
    if (!name) {
        end_attempt(job, false, stop);
        return Error{"the URL names no file"};
    }
    Attempt attempt(job, std::move(stop), PartialFile(options.data_folder, *name), options);
    return attempt.run();
}

void run_download(DownloadJob& job, Receiver<bool> stop, const std::filesystem::path& data_folder) {
    DownloadOptions options;
    options.data_folder = data_folder;
    (void)download_attempt(job, std::move(stop), options);
}

}  // namespace telvo
