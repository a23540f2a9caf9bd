#pragma once

// The playback layer's main queue on QCoreApplication's event loop: every closure becomes a
// queued invocation on the application object, run in order by the loop.

#include "playback/main_queue.h"

namespace cli {

class QtMainQueue : public playback::MainQueue {
public:
    void post(std::function<void()> closure) override;
};

} // namespace cli
