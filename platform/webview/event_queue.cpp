#include "platform/webview/event_queue.h"

#include <utility>

#include "platform/webview/js_escape.h"

namespace telvo::webview {

EventQueue::EventQueue(std::function<void()> wake) : wake_(std::move(wake)) {}

bool EventQueue::push(std::string name, std::string payload_json) {
    bool was_empty = false;
    {
        std::lock_guard lock(mutex_);
        if (closed_) return false;
        was_empty = queue_.empty();
        queue_.push_back({std::move(name), std::move(payload_json)});
    }
    // A drain that ran between an earlier wake and this push may have emptied the queue, so
    // each transition from empty schedules its own drain; a drain that finds nothing is cheap.
    if (was_empty && wake_) wake_();
    return true;
}

std::vector<QueuedEvent> EventQueue::take_all() {
    std::lock_guard lock(mutex_);
    std::vector<QueuedEvent> out;
    out.swap(queue_);
    return out;
}

void EventQueue::close() {
    std::lock_guard lock(mutex_);
    closed_ = true;
    queue_.clear();
}

std::string dispatch_script(const std::vector<QueuedEvent>& events) {
    if (events.empty()) return {};
    std::string script = "window.__TELVO__&&window.__TELVO__.__dispatch([";
    bool first = true;
    for (const QueuedEvent& e : events) {
        if (!first) script += ',';
        first = false;
        script += '[';
        script += js_string_literal(e.name);
        script += ',';
        script += js_string_literal(e.payload_json);
        script += ']';
    }
    script += "]);";
    return script;
}

}  // namespace telvo::webview
