#include "playback/audio_log.h"

#include "base/log.h"

#include <array>
#include <atomic>
#include <cstdarg>
#include <cstdint>
#include <cstdio>

namespace playback {
namespace {

// A bounded queue after Dmitry Vyukov's: each slot's sequence number tells a writer whether the
// slot is free for its turn and the reader whether the line in it is complete, so writers on
// several threads and the one reader never wait for each other.
class Ring {
public:
    Ring() {
        for (size_t i = 0; i < kSlots; ++i) _slots[i].sequence.store(i, std::memory_order_relaxed);
    }

    void write(const char *format, va_list args) {
        size_t position = _writeAt.load(std::memory_order_relaxed);
        for (;;) {
            Slot &slot = _slots[position % kSlots];
            const size_t sequence = slot.sequence.load(std::memory_order_acquire);
            if (sequence == position) {
                if (_writeAt.compare_exchange_weak(position, position + 1,
                                                   std::memory_order_relaxed))
                    break;
            } else if (sequence < position) {
                _dropped.fetch_add(1, std::memory_order_relaxed); // full
                return;
            } else {
                position = _writeAt.load(std::memory_order_relaxed);
            }
        }
        Slot &slot = _slots[position % kSlots];
        std::vsnprintf(slot.text.data(), slot.text.size(), format, args);
        slot.sequence.store(position + 1, std::memory_order_release);
    }

    size_t drain() {
        size_t lines = 0;
        for (;; ++lines) {
            Slot &slot = _slots[_readAt % kSlots];
            if (slot.sequence.load(std::memory_order_acquire) != _readAt + 1) break;
            if (const uint64_t dropped = _dropped.exchange(0, std::memory_order_relaxed))
                base::log("(%llu more lines of the audio thread were dropped)",
                          static_cast<unsigned long long>(dropped));
            base::log("%s", slot.text.data());
            slot.sequence.store(_readAt + kSlots, std::memory_order_release);
            ++_readAt;
        }
        return lines;
    }

private:
    static constexpr size_t kSlots = 64;
    struct Slot {
        std::atomic<size_t> sequence;
        std::array<char, kAudioLogLineLength + 1> text;
    };
    std::array<Slot, kSlots> _slots;
    std::atomic<size_t> _writeAt{0};
    size_t _readAt = 0; // the main thread's
    std::atomic<uint64_t> _dropped{0};
};

// Laid out when the program starts, before any audio thread.
Ring gRing;

} // namespace

void logFromAudioThread(const char *format, ...) {
    va_list args;
    va_start(args, format);
    gRing.write(format, args);
    va_end(args);
}

size_t drainAudioLog() {
    return gRing.drain();
}

} // namespace playback
