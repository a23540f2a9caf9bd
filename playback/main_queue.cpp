/*
 * Passes closures to the main thread: a poster reaches the installed queue through one atomic
 * pointer, and ManualMainQueue holds its closures under a mutex until its owner drains them.
 */
#include "playback/main_queue.h"

#include <atomic>

namespace playback {

namespace {
std::atomic<MainQueue *> gMainQueue{nullptr};
}

void setMainQueue(MainQueue *queue) {
    gMainQueue.store(queue, std::memory_order_release);
}

bool postToMain(std::function<void()> closure) {
    MainQueue *queue = gMainQueue.load(std::memory_order_acquire);
    if (!queue) return false;
    queue->post(std::move(closure));
    return true;
}

void ManualMainQueue::post(std::function<void()> closure) {
    {
        std::lock_guard lock(_mutex);
        _closures.push_back(std::move(closure));
    }
    _posted.notify_all();
}

size_t ManualMainQueue::drain() {
    std::deque<std::function<void()>> batch;
    {
        std::lock_guard lock(_mutex);
        batch.swap(_closures);
    }
    // The lock is released by now, so a closure may post again without deadlock.
    for (auto &closure : batch) closure();
    return batch.size();
}

size_t ManualMainQueue::pending() const {
    std::lock_guard lock(_mutex);
    return _closures.size();
}

bool ManualMainQueue::waitForPost(std::chrono::steady_clock::duration timeout) const {
    std::unique_lock lock(_mutex);
    return _posted.wait_for(lock, timeout, [this] { return !_closures.empty(); });
}

bool ManualMainQueue::drainUntil(const std::function<bool()> &done,
                                 std::chrono::steady_clock::duration timeout) {
    for (;;) {
        drain();
        if (done()) return true;
        // Each wait gets the full timeout afresh, so the whole call may last longer; done() is
        // asked once more after the last.
        if (!waitForPost(timeout)) return done();
    }
}

} // namespace playback
