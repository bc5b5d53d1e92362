/*
 * Copies of a Responder share one heap-held Shared block, so the first resolve or reject through
 * any copy wins.
 */
#include <atomic>
#include <utility>

#include "platform/webview/command.h"

namespace telvo::webview {

struct Responder::Shared {
    Sink sink;
    std::atomic<bool> answered{false};
};

Responder::Responder(Sink sink) : shared_(std::make_shared<Shared>()) {
    shared_->sink = std::move(sink);
}

void Responder::resolve(std::string json) const {
    // exchange returns the old flag, so exactly one caller sees false; the flag is set even when
    // the sink is empty.
    if (shared_->answered.exchange(true)) return;
    if (shared_->sink) shared_->sink(true, std::move(json));
}

void Responder::reject(std::string message) const {
    if (shared_->answered.exchange(true)) return;
    if (shared_->sink) shared_->sink(false, std::move(message));
}

bool Responder::answered() const { return shared_->answered.load(); }

}  // namespace telvo::webview
