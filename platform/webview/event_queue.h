// Events on their way from any thread to the page, batched per main-loop turn.
//
// Producers `push` from any thread; the queue keeps one order for all of them, so the events of
// one thread keep their order and none is dropped while the queue is open. When a push finds the
// queue empty it calls `wake` (outside the lock), which schedules one drain on the GUI thread;
// that drain takes everything queued with `take_all` and hands it to the page in one script
// (`dispatch_script`). A flood of events therefore costs one evaluation per turn, not one each.
//
// Thread safety: every call may be made from any thread.
#pragma once

#include <functional>
#include <mutex>
#include <string>
#include <vector>

namespace telvo::webview {

struct QueuedEvent {
    std::string name;
    std::string payload_json;
};

class EventQueue {
  public:
    explicit EventQueue(std::function<void()> wake);
    EventQueue(const EventQueue&) = delete;
    EventQueue& operator=(const EventQueue&) = delete;

    // Queues one event; false (event dropped) once the queue is closed.
    bool push(std::string name, std::string payload_json);
    // Everything queued, oldest first; the queue is empty afterwards.
    std::vector<QueuedEvent> take_all();
    // Refuses every later push (the application is shutting down).
    void close();

  private:
    std::function<void()> wake_;
    std::mutex mutex_;
    std::vector<QueuedEvent> queue_;
    bool closed_ = false;
};

// The script that hands `events` to the page in order:
// `window.__TELVO__.__dispatch([[name, payload_json], ...])`, every text as an escaped literal
// (the page parses each payload). Empty when there is nothing to dispatch.
std::string dispatch_script(const std::vector<QueuedEvent>& events);

}  // namespace telvo::webview
