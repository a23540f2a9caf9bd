#pragma once

// Test input for the decoder: bytes in memory behind ACMStreamIO, with knobs to cut reads short,
// make them fail, and record what the decoder asked for.

#include "acm/acm.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

namespace acmtest {

struct MemoryInput {
    std::vector<uint8_t> data;
    size_t pos = 0;
    size_t chunk = SIZE_MAX;      // most bytes one read hands out
    size_t failReadAt = SIZE_MAX; // reads fail once pos has reached this offset
    bool failSeek = false;
    int lengthResult = -2;      // -2: the data's size
    std::vector<int> readSizes; // item counts the decoder asked for
    std::vector<int> seeks;     // offsets the decoder sought to
    int closes = 0;

    explicit MemoryInput(std::vector<uint8_t> bytes) : data(std::move(bytes)) {}

    static MemoryInput &self(void *h) { return *static_cast<MemoryInput *>(h); }
    static int read(void *dst, int size, int n, void *h) {
        MemoryInput &m = self(h);
        m.readSizes.push_back(n);
        if (m.pos >= m.failReadAt) return -1;
        const size_t want =
            std::min({static_cast<size_t>(size) * n, m.chunk, m.data.size() - m.pos});
        if (want) std::memcpy(dst, m.data.data() + m.pos, want);
        m.pos += want;
        return static_cast<int>(want);
    }
    static int seek(void *h, int offset, int whence) {
        MemoryInput &m = self(h);
        m.seeks.push_back(offset);
        if (m.failSeek || whence != 0 || offset < 0 || static_cast<size_t>(offset) > m.data.size())
            return -1;
        m.pos = static_cast<size_t>(offset);
        return 0;
    }
    static int close(void *h) { return ++self(h).closes, 0; }
    static int length(void *h) {
        MemoryInput &m = self(h);
        return m.lengthResult == -2 ? static_cast<int>(m.data.size()) : m.lengthResult;
    }

    ACMStreamIO io(bool withSeek = true, bool withLength = true) const {
        return {read, withSeek ? seek : nullptr, close, withLength ? length : nullptr};
    }
};

struct StreamCloser {
    void operator()(ACMStream *s) const { acm_close(s); }
};
using Stream = std::unique_ptr<ACMStream, StreamCloser>;

// Opens a stream over the input; *code receives the result.
inline Stream open(MemoryInput &in, int *code, int force_channels = 0, bool withSeek = true,
                   bool withLength = true) {
    ACMStream *s = nullptr;
    *code = acm_open_decoder(&s, &in, in.io(withSeek, withLength), force_channels);
    return Stream(*code == 0 ? s : nullptr);
}

// Reads with acm_read in pieces of `bytes` until it returns 0 or a negative code, which *last
// receives. Returns the signed little-endian samples.
inline std::vector<int16_t> readAll(ACMStream *s, int *last = nullptr, uint32_t bytes = 4096) {
    std::vector<int16_t> out;
    std::vector<uint8_t> buf(bytes);
    for (;;) {
        const int r = acm_read(s, buf.data(), bytes, 0, 2, 1);
        if (r <= 0) {
            if (last) *last = r;
            return out;
        }
        for (int i = 0; i < r; i += 2)
            out.push_back(static_cast<int16_t>(buf[i] | buf[i + 1] << 8));
    }
}

} // namespace acmtest
