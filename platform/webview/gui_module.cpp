#include "platform/webview/gui_module.h"

#include <dlfcn.h>
#include <link.h>
#include <unistd.h>

#include <cstddef>
#include <vector>

namespace telvo::webview {
namespace {

// The program's own library search path (its run path first), as the dynamic loader would use
// it for the program's own dependencies. Looking the module up here ourselves keeps the lookup
// independent of which object ends up calling dlopen (sanitizer runtimes intercept it, and then
// the program's run path would no longer apply).
std::vector<std::string> program_search_path() {
    std::vector<std::string> dirs;
    void* self = dlopen(nullptr, RTLD_NOW);
    if (!self) return dirs;
    Dl_serinfo size_info;
    if (dlinfo(self, RTLD_DI_SERINFOSIZE, &size_info) == 0 && size_info.dls_size > 0) {
        std::vector<std::max_align_t> buffer(size_info.dls_size / sizeof(std::max_align_t) + 1);
        auto* info = reinterpret_cast<Dl_serinfo*>(buffer.data());
        info->dls_size = size_info.dls_size;
        info->dls_cnt = size_info.dls_cnt;
        if (dlinfo(self, RTLD_DI_SERINFO, info) == 0) {
            for (unsigned i = 0; i < info->dls_cnt; ++i) {
                if (info->dls_serpath[i].dls_name) dirs.emplace_back(info->dls_serpath[i].dls_name);
            }
        }
    }
    dlclose(self);
    return dirs;
}

std::string locate(const std::string& name) {
    if (name.find('/') != std::string::npos) return name;
    for (const std::string& dir : program_search_path()) {
        const std::string candidate = dir + "/" + name;
        if (access(candidate.c_str(), R_OK) == 0) return candidate;
    }
    return name;
}

}  // namespace

Result<std::unique_ptr<GuiBackend>> GuiModule::load(const std::string& path) {
    const std::string located = locate(path);
    void* handle = dlopen(located.c_str(), RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
    if (!handle) {
        const char* why = dlerror();
        return Error{"cannot load " + path + ": " + (why ? why : "unknown error")};
    }
    auto make = reinterpret_cast<TelvoMakeBackendFn>(dlsym(handle, "telvo_webview_make_backend"));
    if (!make) return Error{path + " has no backend factory"};
    std::unique_ptr<GuiBackend> backend;
    make(kGuiBackendAbi, &backend);
    if (!backend) return Error{path + " was built for another framework version"};
    return backend;
}

}  // namespace telvo::webview
