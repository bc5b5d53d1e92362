// efivarfs backend: each variable is a file whose content is 4 attribute bytes (little endian)
// followed by the data. The kernel marks most variable files immutable and accepts only a
// write() that carries attributes and data together, so a rewrite clears the immutable flag,
// writes once and restores the flag.
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "common/os_error.h"
#include "common/unique_fd.h"
#include "platform/firmware/efivarfs_name.h"
#include "platform/firmware/firmware_variables.h"

namespace telvo::firmware {

namespace {

constexpr std::size_t kAttributeBytes = 4;

// Reads at most `limit` bytes of the file; nullopt-like empty result with ok=false on error.
Result<std::vector<std::uint8_t>> read_file(const std::filesystem::path& path, std::size_t limit) {
    UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW));
    if (!fd.valid()) return os_error("open", path, errno);
    std::vector<std::uint8_t> bytes(limit);
    std::size_t used = 0;
    while (used < limit) {
        const ssize_t n = ::read(fd.get(), bytes.data() + used, limit - used);
        if (n < 0) {
            if (errno == EINTR) continue;
            return os_error("read", path, errno);
        }
        if (n == 0) break;
        used += static_cast<std::size_t>(n);
    }
    bytes.resize(used);
    return bytes;
}

// Clears the immutable flag of an open file for its lifetime and restores it afterwards.
// Filesystems without inode flags (the ioctl fails) have nothing to clear.
class ImmutableFlagLift {
  public:
    explicit ImmutableFlagLift(int fd) : fd_(fd) {
        int flags = 0;
        if (::ioctl(fd_, FS_IOC_GETFLAGS, &flags) != 0) return;
        if ((flags & FS_IMMUTABLE_FL) == 0) return;
        int cleared = flags & ~FS_IMMUTABLE_FL;
        if (::ioctl(fd_, FS_IOC_SETFLAGS, &cleared) != 0) {
            error_ = errno;
            return;
        }
        restore_ = flags;
    }
    ImmutableFlagLift(const ImmutableFlagLift&) = delete;
    ImmutableFlagLift& operator=(const ImmutableFlagLift&) = delete;
    ~ImmutableFlagLift() {
        if (restore_ != 0) ::ioctl(fd_, FS_IOC_SETFLAGS, &restore_);
    }
    int error() const { return error_; }

  private:
    int fd_;
    int restore_ = 0;
    int error_ = 0;
};

class EfivarfsVariables final : public FirmwareVariables {
  public:
    explicit EfivarfsVariables(std::filesystem::path dir) : dir_(std::move(dir)) {}

    std::size_t get_variable(std::string_view name, std::string_view guid,
                             std::span<std::uint8_t> buffer) override {
        const auto file = efivarfs_file_name(name, guid);
        if (!file) return 0;
        // One byte beyond the buffer tells a variable that does not fit.
        auto content = read_file(dir_ / *file, kAttributeBytes + buffer.size() + 1);
        if (!content) return 0;
        const auto& bytes = *content;
        if (bytes.size() <= kAttributeBytes) return 0;
        const std::size_t size = bytes.size() - kAttributeBytes;
        if (size > buffer.size()) return 0;
        std::memcpy(buffer.data(), bytes.data() + kAttributeBytes, size);
        return size;
    }

    Status set_variable(std::string_view name, std::string_view guid,
                        std::span<const std::uint8_t> data) override {
        const auto file = efivarfs_file_name(name, guid);
        if (!file) return Error{"invalid firmware variable name"};
        if (data.empty()) return Error{"refusing to write an empty firmware variable"};
        const std::filesystem::path path = dir_ / *file;

        std::uint32_t attributes = kDefaultAttributes;
        int open_flags = O_WRONLY | O_CLOEXEC | O_NOFOLLOW;
        auto head = read_file(path, kAttributeBytes);
        if (head && head->size() == kAttributeBytes) {
            attributes = static_cast<std::uint32_t>((*head)[0]) |
                         static_cast<std::uint32_t>((*head)[1]) << 8 |
                         static_cast<std::uint32_t>((*head)[2]) << 16 |
                         static_cast<std::uint32_t>((*head)[3]) << 24;
            // Keeping an append bit would add the data behind the old content.
            attributes &= ~kAttributeAppendWrite;
        } else {
            open_flags |= O_CREAT | O_EXCL;
        }

        std::vector<std::uint8_t> record(kAttributeBytes + data.size());
        for (std::size_t i = 0; i < kAttributeBytes; ++i) {
            record[i] = static_cast<std::uint8_t>(attributes >> (8 * i));
        }
        std::memcpy(record.data() + kAttributeBytes, data.data(), data.size());

        // An immutable file cannot even be opened for writing: lift the flag through a
        // read-only descriptor first.
        UniqueFd flag_fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW));
        std::optional<ImmutableFlagLift> lift;
        if (flag_fd.valid()) {
            lift.emplace(flag_fd.get());
            if (lift->error() != 0) return os_error("clear immutable flag of", path, lift->error());
        }
        UniqueFd fd(::open(path.c_str(), open_flags, 0644));
        if (!fd.valid()) return os_error("open", path, errno);
        ssize_t written;
        do {
            written = ::write(fd.get(), record.data(), record.size());
        } while (written < 0 && errno == EINTR);
        if (written < 0) return os_error("write", path, errno);
        if (static_cast<std::size_t>(written) != record.size()) {
            return Error{"short write to " + path.string()};
        }
        // efivarfs replaces the whole variable; a plain file keeps a longer old tail.
        struct stat st {};
        if (::fstat(fd.get(), &st) == 0 && S_ISREG(st.st_mode) &&
            static_cast<std::size_t>(st.st_size) > record.size() &&
            ::ftruncate(fd.get(), static_cast<off_t>(record.size())) != 0) {
            return os_error("truncate", path, errno);
        }
        return Status::success();
    }

  private:
    std::filesystem::path dir_;
};

}  // namespace

std::unique_ptr<FirmwareVariables> make_system_firmware_variables(const SystemPaths& paths) {
    return std::make_unique<EfivarfsVariables>(paths.sys / "firmware" / "efi" / "efivars");
}

}  // namespace telvo::firmware
