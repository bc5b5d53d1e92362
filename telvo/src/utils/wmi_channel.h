// The WMI channel: both ends of one unbounded channel of WmiAnswer, kept together behind one
// reader-writer lock. ask_wmi (wmi_queries.h) holds the lock for writing from before it starts
// its worker until it has taken that worker's answer, so the queries of one channel run one
// after the other and each asker receives the answer of its own worker. The channel never
// closes: the pair keeps a sending end.
#pragma once

#include <shared_mutex>
#include <utility>

#include "common/channel.h"
#include "telvo/src/utils/wmi_answer.h"

namespace telvo {

struct WmiChannel {
    WmiChannel() : WmiChannel(make_channel<WmiAnswer>()) {}
    WmiChannel(const WmiChannel&) = delete;
    WmiChannel& operator=(const WmiChannel&) = delete;

    std::shared_mutex lock;
    Sender<WmiAnswer> sender;
    Receiver<WmiAnswer> receiver;

  private:
    explicit WmiChannel(std::pair<Sender<WmiAnswer>, Receiver<WmiAnswer>> ends)
        : sender(std::move(ends.first)), receiver(std::move(ends.second)) {}
};

}  // namespace telvo
