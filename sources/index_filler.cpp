/*
 * Runs a second decoder stream over a source's bytes, with the source's seek index shared into it,
 * so that decoding here fills that index. Both fill methods advance this one stream, so a stretch
 * taken by one is not seen by the other.
 */
#include "sources/index_filler.h"

#include "acm/acm.h"
#include "sources/acm_data.h"

#include <algorithm>
#include <bit>

namespace sources {
namespace {

// A stretch, counted as the 16-bit output it would give: 256 Ki values.
constexpr uint32_t kStretchBytes = uint32_t{1} << 19;

} // namespace

std::unique_ptr<IndexFiller> IndexFiller::over(const ACMData &source) {
    if (!source.hasSeekIndex()) return nullptr;
    std::unique_ptr<IndexFiller> filler(new IndexFiller);
    filler->_bytes = source.data();
    filler->_frames = source.PCMTotal();
    // The stream must be open before it can share the index; if either step fails, the filler is
    // destroyed and null goes back.
    if (acm_open_memory(&filler->_stream, filler->_bytes->data(), filler->_bytes->size(), 0) !=
            ACM_OK ||
        acm_share_index(source.acmStream(), filler->_stream) != ACM_OK)
        return nullptr;
    return filler;
}

IndexFiller::~IndexFiller() {
    acm_close(_stream);
}

bool IndexFiller::fill() {
    // No buffer is passed, as only the decoding matters here, not the samples.
    return acm_read_loop(_stream, nullptr, kStretchBytes, 0, 2, 1) > 0;
}

size_t IndexFiller::fill(int16_t *samples, size_t frames) {
    const size_t frameBytes = 2 * size_t{acm_channels(_stream)};
    const auto bytes = static_cast<uint32_t>(std::min<size_t>(frames * frameBytes, kStretchBytes));
    // Rounded down to whole frames: at 6 bytes a frame, 524288 becomes 524286.
    const int got = acm_read_loop(_stream, samples, bytes - bytes % frameBytes,
                                  std::endian::native == std::endian::big, 2, 1);
    return got > 0 ? static_cast<size_t>(got) / frameBytes : 0;
}

base::Status IndexFiller::readFailure() const {
    return ACMData::readFailureOf(_stream, _frames, {});
}

} // namespace sources
