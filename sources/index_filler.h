#pragma once

// Fills an ACM source's seek index from another thread: a second stream over the same bytes
// decodes them stretch by stretch and records its checkpoints into the source's index, which takes
// no locks, so the source is read and sought meanwhile and never waits for the filler.

#include "base/bytes.h"
#include "base/result.h"

#include <cstddef>
#include <cstdint>
#include <memory>

class ACMData;
struct ACMStream;

namespace sources {

class IndexFiller {
public:
    // Over the source's bytes, which it holds; null when the source keeps no seek index. The
    // source must stay while the filler fills.
    static std::unique_ptr<IndexFiller> over(const ACMData &source);

    ~IndexFiller();
    IndexFiller(const IndexFiller &) = delete;
    IndexFiller &operator=(const IndexFiller &) = delete;

    // Decodes the next stretch (256 Ki values, under a millisecond); false once the stream has
    // ended, or stopped at a block that does not decode.
    bool fill();
    // The same, handing out what it decodes: up to frames whole frames into samples, as the
    // source reads them; how many, 0 once the stream has ended or stopped.
    size_t fill(int16_t *samples, size_t frames);
    // Once fill has ended: why the stream stopped short of the source's length, as the source
    // would say it about no file; success when it did not.
    base::Status readFailure() const;

private:
    IndexFiller() = default;

    base::Bytes _bytes;
    ACMStream *_stream = nullptr;
    uint64_t _frames = 0; // the source's
};

} // namespace sources
