#pragma once

// The encoder's bit writer, the mirror of the decoder's reader: the first bit written becomes the
// lowest bit of its byte, and a field of n bits goes out lowest bit first. Bits gather in a
// 64-bit word that goes to the bytes 32 bits at a time.

#include <cstdint>
#include <span>
#include <utility>
#include <vector>

namespace acm_detail {

class BitWriter {
public:
    // Appends the low n bits of value (0 to 32 bits; the bits above n must be zero).
    void put(uint32_t value, unsigned n) {
        word_ |= uint64_t{value} << count_;
        count_ += n;
        if (count_ >= 32) {
            const uint32_t low = static_cast<uint32_t>(word_);
            bytes_.insert(bytes_.end(),
                          {static_cast<uint8_t>(low), static_cast<uint8_t>(low >> 8),
                           static_cast<uint8_t>(low >> 16), static_cast<uint8_t>(low >> 24)});
            word_ >>= 32;
            count_ -= 32;
        }
    }

    // Every bit written, those handed out by take() included.
    uint64_t bitCount() const { return (taken_ + uint64_t{bytes_.size()}) * 8 + count_; }

    // The whole bytes written since the last take(), which the writer forgets; valid until the
    // next put().
    std::span<const uint8_t> take() {
        taken_ += bytes_.size();
        pending_.swap(bytes_);
        bytes_.clear();
        return pending_;
    }
    size_t pendingBytes() const { return bytes_.size(); }

    // After the last put(): the rest, the last byte padded with zero bits.
    std::span<const uint8_t> finish() {
        for (; count_ > 0; count_ = count_ > 8 ? count_ - 8 : 0, word_ >>= 8)
            bytes_.push_back(static_cast<uint8_t>(word_));
        word_ = 0;
        return take();
    }

private:
    std::vector<uint8_t> bytes_, pending_;
    uint64_t taken_ = 0; // bytes handed out by take()
    uint64_t word_ = 0;
    unsigned count_ = 0; // bits held in word_, below 32 between calls
};

} // namespace acm_detail
