#pragma once

// Posting work to the main thread without waiting for it. The application installs the queue its
// main loop drains (Qt: a queued invocation; the command-line tool and the tests: a ManualMainQueue
// they drain themselves). Without one, posted work is dropped.

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>

namespace playback {

class MainQueue {
public:
    virtual ~MainQueue() = default;
    // Called from any thread, the audio thread included; must return without waiting on the
    // main thread.
    virtual void post(std::function<void()> closure) = 0;
};

// Not owned; the queue must outlive every renderer that may post to it.
void setMainQueue(MainQueue *queue);
// Posts to the installed queue; false (the closure dropped) when none is installed.
bool postToMain(std::function<void()> closure);

// A queue whose owner runs the posted closures, in order, on the thread that calls drain().
// Posting takes a short lock around a list append and never waits for the draining thread.
class ManualMainQueue : public MainQueue {
public:
    void post(std::function<void()> closure) override;
    // Runs what was posted before the call, in order; what those closures post waits for the
    // next drain. Returns how many ran.
    size_t drain();
    size_t pending() const;
    // Waits until something is pending, at most for timeout; false when nothing came.
    bool waitForPost(std::chrono::steady_clock::duration timeout) const;
    // Drains as closures come until done() holds; false when none came for timeout before.
    bool drainUntil(const std::function<bool()> &done, std::chrono::steady_clock::duration timeout);

private:
    mutable std::mutex _mutex;
    mutable std::condition_variable _posted;
    std::deque<std::function<void()>> _closures;
};

} // namespace playback
