#include <thread>
#include <utility>

#include "platform/webview/command.h"

namespace telvo::webview {

void spawn(std::function<void()> task) {
    // One detached thread per task: a download may block its thread for minutes and must not
    // hold up scans and fetches queued behind it.
    std::thread([task = std::move(task)] {
        try {
            if (task) task();
        } catch (...) {
            // A task has no one to report to; the command it serves answers through its
            // Responder, so an escaped exception is dropped rather than ending the process.
        }
    }).detach();
}

}  // namespace telvo::webview
