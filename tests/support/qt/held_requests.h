#pragma once

// Holds the worker of every SelectionWaveform (ui/selection_waveform.h) as it takes up each
// request, until the test lets it go on, and keeps the entries it took up in their order.

#include "tests/support/patience.h"
#include "ui/selection_waveform.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

namespace support {

// While it lives, the worker holds; once it goes, every request goes on.
class HeldRequests {
public:
    HeldRequests() {
        SelectionWaveform::setStep([gate = _gate](uint32_t entry, const std::stop_token &stop) {
            std::unique_lock lock(gate->mutex);
            gate->taken.push_back(entry);
            gate->changed.notify_all();
            gate->changed.wait(lock, stop, [&] { return gate->released >= gate->taken.size(); });
        });
    }
    ~HeldRequests() {
        SelectionWaveform::setStep({});
        const std::lock_guard lock(_gate->mutex);
        _gate->released = SIZE_MAX;
        _gate->changed.notify_all();
    }
    // Waits until the worker holds at its nth request (from 1), and says which entry that is.
    uint32_t waitForRequest(size_t n) {
        std::unique_lock lock(_gate->mutex);
        EXPECT_TRUE(_gate->changed.wait_for(lock, support::kPatience,
                                            [&] { return _gate->taken.size() >= n; }));
        return _gate->taken.size() >= n ? _gate->taken[n - 1] : UINT32_MAX;
    }
    // Lets the request held go on.
    void release() {
        const std::lock_guard lock(_gate->mutex);
        ++_gate->released;
        _gate->changed.notify_all();
    }
    std::vector<uint32_t> taken() const {
        const std::lock_guard lock(_gate->mutex);
        return _gate->taken;
    }

private:
    struct Gate {
        std::mutex mutex;
        std::condition_variable_any changed;
        std::vector<uint32_t> taken;
        size_t released = 0;
    };
    std::shared_ptr<Gate> _gate = std::make_shared<Gate>();
};

} // namespace support
