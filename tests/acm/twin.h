#pragma once

// The decoder in acm/ and the plain reference decoder of tests/support over the same bytes, each
// on its own input, driven by the same calls: every result, position and byte must agree. Where
// the input hands out whole reads, a third stream reads the same bytes in place
// (acm_open_memory) and must agree as well.

#include "acm/acm.h"
#include "tests/acm/memory_input.h"
#include "tests/support/reference_acm.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

namespace acmtest {

struct Twin {
    MemoryInput fastIn, refIn;
    Stream fast;
    // Over a copy of the bytes in memory of exactly their size (so that the address sanitizer
    // sees any read past them), when reads are whole.
    std::unique_ptr<uint8_t[]> exact;
    Stream inPlace;
    std::unique_ptr<support::ReferenceACM> ref;
    int code = 0;

    explicit Twin(const std::vector<uint8_t> &bytes, size_t chunk = SIZE_MAX, int channels = 0)
        : fastIn(bytes), refIn(bytes) {
        fastIn.chunk = refIn.chunk = chunk;
        fast = open(fastIn, &code, channels);
        int refCode;
        ref = support::ReferenceACM::open(&refIn, refIn.io(), channels, &refCode);
        EXPECT_EQ(code, refCode);
        if (chunk == SIZE_MAX) {
            exact.reset(new uint8_t[bytes.size()]);
            std::copy(bytes.begin(), bytes.end(), exact.get());
            ACMStream *s = nullptr;
            EXPECT_EQ(acm_open_memory(&s, exact.get(), bytes.size(), channels), code);
            inPlace.reset(s);
        }
    }
    bool opened() const { return fast && ref; }

    // Positions after every call: frames, and how far each has taken its input.
    void samePlace() const {
        for (ACMStream *s : {fast.get(), inPlace.get()}) {
            if (!s) continue;
            EXPECT_EQ(acm_pcm_tell(s), ref->pcmTell());
            EXPECT_EQ(acm_raw_tell(s), ref->rawTell());
        }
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
        if (inPlace) {
            std::vector<uint8_t> c(size, 0xa5);
            uint8_t *pc = nullBuffer ? nullptr : c.data();
            EXPECT_EQ(loop ? acm_read_loop(inPlace.get(), pc, size, bigEndian, 2, sgned)
                           : acm_read(inPlace.get(), pc, size, bigEndian, 2, sgned),
                      rb);
            EXPECT_EQ(c, b);
        }
        samePlace();
        return ra;
    }

    int seek(uint32_t frame) {
        const int ra = acm_seek_pcm(fast.get(), frame);
        const int rb = ref->seekPCM(frame);
        EXPECT_EQ(ra, rb);
        if (inPlace) {
            EXPECT_EQ(acm_seek_pcm(inPlace.get(), frame), rb);
        }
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
