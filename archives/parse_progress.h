#pragma once

// What every archive-side reader shares: one recursive lock per object, the published parse
// fraction, and the guard that lets a parse run only once.

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <utility>
#include <vector>

class ParseProgress {
public:
    ParseProgress() = default;
    ParseProgress(const ParseProgress &) = delete;
    ParseProgress &operator=(const ParseProgress &) = delete;

    // 0.0 before the parse, rising while it runs, 1.0 once it has ended. Read without the lock.
    double loaded() const { return _loaded.load(std::memory_order_acquire); }

    // Guards the object's tables; held by the parse for each append and each write of loaded.
    std::recursive_mutex &lock() const { return _lock; }

    // Called on the parsing thread, with the lock held, after every write of loaded: a view of
    // each step for progress displays and tests, each of which may add its own. The number
    // removes it again: once removeProgressObserver has returned, it is neither running nor
    // called again.
    uint64_t addProgressObserver(std::function<void(double)> observer) {
        std::lock_guard guard(_lock);
        _observers.emplace_back(++_lastObserver, std::move(observer));
        return _lastObserver;
    }
    void removeProgressObserver(uint64_t observer) {
        std::lock_guard guard(_lock);
        std::erase_if(_observers, [observer](const auto &o) { return o.first == observer; });
    }

protected:
    ~ParseProgress() = default;

    void setLoaded(double fraction) {
        std::lock_guard guard(_lock);
        _loaded.store(fraction, std::memory_order_release);
        for (const auto &[number, observer] : _observers) observer(fraction);
    }

    // True for the first caller only: documents sharing an object each ask for its parse.
    bool claimParse() {
        std::lock_guard guard(_lock);
        if (_parseClaimed) return false;
        _parseClaimed = true;
        return true;
    }

private:
    mutable std::recursive_mutex _lock;
    std::atomic<double> _loaded{0.0};
    bool _parseClaimed = false;
    std::vector<std::pair<uint64_t, std::function<void(double)>>> _observers;
    uint64_t _lastObserver = 0;
};
