// A minimal outside host: loads libSkylatch.so by path, as a host program would, calls
// SwitchAirplaneMode once and prints its answer on a line of its own.
#include <dlfcn.h>

#include <cstdio>

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s LIBSKYLATCH\n", argv[0]);
        return 2;
    }
    void* lib = ::dlopen(argv[1], RTLD_NOW | RTLD_LOCAL);
    if (lib == nullptr) {
        std::fprintf(stderr, "dlopen: %s\n", ::dlerror());
        return 2;
    }
    using Switch = int (*)();
    auto fn = reinterpret_cast<Switch>(::dlsym(lib, "SwitchAirplaneMode"));
    if (fn == nullptr) {
        std::fprintf(stderr, "dlsym: %s\n", ::dlerror());
        return 2;
    }
    const int result = fn();
    std::printf("result=%d\n", result);
    std::fflush(stdout);
    ::dlclose(lib);
    return 0;
}
