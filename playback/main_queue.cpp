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
    std::lock_guard lock(_mutex);
    _closures.push_back(std::move(closure));
}

size_t ManualMainQueue::drain() {
    std::deque<std::function<void()>> batch;
    {
        std::lock_guard lock(_mutex);
        batch.swap(_closures);
    }
    for (auto &closure : batch) closure();
    return batch.size();
}

size_t ManualMainQueue::pending() const {
    std::lock_guard lock(_mutex);
    return _closures.size();
}

} // namespace playback
