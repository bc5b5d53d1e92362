#include "platform/webview/gui_module.h"

#include <dlfcn.h>

namespace telvo::webview {

Result<std::unique_ptr<GuiBackend>> GuiModule::load(const std::string& path) {
    void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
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
