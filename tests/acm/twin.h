#pragma once

// The decoder in acm/ and the plain reference decoder of tests/support over the same bytes, each
// on its own input, driven by the same calls: every result, position and byte must agree.

#include "acm/acm.h"
#include "tests/acm/memory_input.h"
#include "tests/support/reference_acm.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace acmtest {

struct Twin {
    MemoryInput fastIn, refIn;
    Stream fast;
    std::unique_ptr<support::ReferenceACM> ref;
    int code = 0;

    explicit Twin(const std::vector<uint8_t> &bytes, size_t chunk = SIZE_MAX, int channels = 0)
        : fastIn(bytes), refIn(bytes) {
        fastIn.chunk = refIn.chunk = chunk;
        fast = open(fastIn, &code, channels);
        int refCode;
        ref = support::ReferenceACM::open(&refIn, refIn.io(), channels, &refCode);
        EXPECT_EQ(code, refCode);
    }
    bool opened() const { return fast && ref; }

    // Positions after every call: frames, and how far each has taken its input.
    void samePlace() const {
        EXPECT_EQ(acm_pcm_tell(fast.get()), ref->pcmTell());
        EXPECT_EQ(acm_time_tell(fast.get()), ref->timeTell());
        EXPECT_EQ(acm_raw_tell(fast.get()), ref->rawTell());
    }

    // One acm_read (or acm_read_loop) on both, with a null buffer when size is odd and
    // nullBuffer is set. Returns the result.
    int read(uint32_t size, int bigEndian, int sgned, bool loop = false, bool nullBuffer = false) {
        std::vector<uint8_t> a(size, 0xa5), b(size, 0xa5);
        uint8_t *pa = nullBuffer ? nullptr : a.data(), *pb = nullBuffer ? nullptr : b.data();
        const int ra = loop ? acm_read_loop(fast.get(), pa, size, bigEndian, 2, sgned)
                            : acm_read(fast.get(), pa, size, bigEndian, 2, sgned);
        const int rb = loop ? ref->readLoop(pb, size, bigEndian, 2, sgned)
                            : ref->read(pb, size, bigEndian, 2, sgned);
        EXPECT_EQ(ra, rb);
        EXPECT_EQ(a, b);
        samePlace();
        return ra;
    }

    int seek(uint32_t frame) {
        const int ra = acm_seek_pcm(fast.get(), frame);
        EXPECT_EQ(ra, ref->seekPCM(frame));
        samePlace();
        return ra;
    }

    // Reads to the end in one output form; a few calls past a failure show that both go on
    // from the same bit. Returns the bytes read.
    size_t readToEnd(uint32_t size, int bigEndian, int sgned) {
        size_t total = 0;
        int failures = 0;
        for (;;) {
            const int r = read(size, bigEndian, sgned);
            if (r > 0) {
                total += static_cast<size_t>(r);
                continue;
            }
            if (r == 0 || ++failures > 3 || ::testing::Test::HasFailure()) return total;
        }
    }
};

} // namespace acmtest
