// A minimal outside host: loads libVarnook.so by path, as a host program would, and runs a
// sequence of calls in one process so that tests can watch the shared buffer between them.
//
//   varnook_host LIB STEP...
//     read | read-ext          ReadUefi / ReadUefiExt: "read: null" or "read: <1024 hex digits>"
//     write S E HEX            WriteUefi(S, E, bytes of HEX) (exactly that many bytes)
//     write-ext S E HEX        WriteUefiExt(...)
//     show                     "buffer: <hex>" of the pointer the last successful read returned
//     high-speed               "high-speed: <IsHighSpeedSSD()>"
#include <dlfcn.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

namespace {

using ReadFn = unsigned char* (*)();
using WriteFn = void (*)(std::int32_t, std::int32_t, const unsigned char*);
using ProbeFn = int (*)();

void print_bytes(const char* label, const unsigned char* bytes) {
    std::printf("%s: ", label);
    if (bytes == nullptr) {
        std::printf("null\n");
        return;
    }
    for (int i = 0; i < 512; ++i) std::printf("%02x", bytes[i]);
    std::printf("\n");
}

std::vector<unsigned char> parse_hex(std::string_view hex) {
    std::vector<unsigned char> bytes;
    for (std::size_t i = 0; i + 1 < hex.size(); i += 2) {
        bytes.push_back(
            static_cast<unsigned char>(std::stoi(std::string(hex.substr(i, 2)), nullptr, 16)));
    }
    return bytes;
}

template <typename Fn>
Fn symbol(void* lib, const char* name) {
    void* sym = ::dlsym(lib, name);
    if (sym == nullptr) {
        std::fprintf(stderr, "dlsym %s: %s\n", name, ::dlerror());
        std::exit(2);
    }
    return reinterpret_cast<Fn>(sym);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s LIBVARNOOK STEP...\n", argv[0]);
        return 2;
    }
    void* lib = ::dlopen(argv[1], RTLD_NOW | RTLD_LOCAL);
    if (lib == nullptr) {
        std::fprintf(stderr, "dlopen: %s\n", ::dlerror());
        return 2;
    }
    const auto read_uefi = symbol<ReadFn>(lib, "ReadUefi");
    const auto read_uefi_ext = symbol<ReadFn>(lib, "ReadUefiExt");
    const auto write_uefi = symbol<WriteFn>(lib, "WriteUefi");
    const auto write_uefi_ext = symbol<WriteFn>(lib, "WriteUefiExt");

    const unsigned char* last = nullptr;
    for (int i = 2; i < argc; ++i) {
        const std::string_view step = argv[i];
        if (step == "read" || step == "read-ext") {
            const unsigned char* got = step == "read" ? read_uefi() : read_uefi_ext();
            std::fflush(stdout);
            print_bytes("read", got);
            if (got != nullptr) last = got;
        } else if ((step == "write" || step == "write-ext") && i + 3 < argc) {
            const auto start = static_cast<std::int32_t>(std::atoi(argv[i + 1]));
            const auto end = static_cast<std::int32_t>(std::atoi(argv[i + 2]));
            const std::vector<unsigned char> data = parse_hex(argv[i + 3]);
            (step == "write" ? write_uefi : write_uefi_ext)(start, end, data.data());
            i += 3;
        } else if (step == "show") {
            print_bytes("buffer", last);
        } else if (step == "high-speed") {
            std::printf("high-speed: %d\n", symbol<ProbeFn>(lib, "IsHighSpeedSSD")());
        } else {
            std::fprintf(stderr, "unknown step %s\n", argv[i]);
            return 2;
        }
        std::fflush(stdout);
    }
    ::dlclose(lib);
    return 0;
}
