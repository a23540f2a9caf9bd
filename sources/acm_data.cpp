/*
 * Wraps one decoder stream as a sound source. initWithData opens the stream over the bytes the
 * object holds and caches the header facts; reads and seeks then move that one stream, whose
 * position is the source's position. readFailure asks the same stream afterwards what went wrong.
 */
#include "sources/acm_data.h"

#include "acm/acm.h"
#include "sources/reasons.h"

#include <algorithm>
#include <bit>

namespace {

// The decoder writes the byte order asked for: the machine's makes them the samples themselves.
constexpr int kBigEndian = std::endian::native == std::endian::big;

} // namespace

ACMData::ACMData(base::Bytes bytes, std::string path)
    : _data(std::move(bytes)), _path(std::move(path)) {}

std::unique_ptr<ACMData> ACMData::initWithData(base::Bytes bytes, std::string path, int &refusal) {
    std::unique_ptr<ACMData> source(new ACMData(std::move(bytes), std::move(path)));
    // Opened over the member, not the moved-from parameter, since the decoder goes on reading
    // these bytes in place.
    refusal = acm_open_memory(&source->_stream, source->_data->data(), source->_data->size(), 0);
    if (refusal != ACM_OK) return nullptr;
    source->_coreInit();
    return source;
}

ACMData::~ACMData() {
    // The destructor's body runs before the members are destroyed, so the bytes outlive the stream
    // that reads them.
    acm_close(_stream);
}

void ACMData::_coreInit() {
    _rate = acm_rate(_stream);
    _channels = acm_channels(_stream);
    _pcmTotal = acm_pcm_total(_stream);
    _timeTotal = acm_time_total(_stream) / 1000.0;
}

bool ACMData::hasSeekIndex() const {
    return acm_index_size(_stream) != 0;
}

uint64_t ACMData::PCMTell() const {
    return acm_pcm_tell(_stream);
}

// Clamping comes before the cast: frame 4294967301 cast first would wrap to 5.
void ACMData::PCMSeek(uint64_t frame) {
    // The decoder counts positions in 32 bits; past the end it stops at the end anyway.
    acm_seek_pcm(_stream, static_cast<uint32_t>(std::min(frame, _pcmTotal)));
}

size_t ACMData::readFrames(int16_t *samples, size_t frames) {
    // The decoder counts bytes in an int.
    const size_t frameBytes = size_t{2} * _channels;
    // The largest whole number of frames within 1 GiB: at 6 bytes a frame, 1073741820 bytes, so no
    // request ends inside a frame.
    const size_t maxRequest = (size_t{1} << 30) / frameBytes * frameBytes;
    auto *bytes = reinterpret_cast<uint8_t *>(samples);
    const size_t want = frames * frameBytes;
    size_t done = 0;
    while (done < want) {
        const int r = acm_read_loop(_stream, bytes + done,
                                    static_cast<uint32_t>(std::min(want - done, maxRequest)),
                                    kBigEndian, 2, 1);
        // The end and an error both stop the loop, and what was decoded before still counts.
        if (r <= 0) break;
        done += static_cast<size_t>(r);
    }
    // Only whole frames count: 10 bytes of stereo make 2 frames.
    return done / frameBytes;
}

base::Status ACMData::readFailure() const {
    return readFailureOf(_stream, _pcmTotal, _path);
}

base::Status ACMData::readFailureOf(ACMStream *stream, uint64_t frames, const std::string &path) {
    uint32_t frame = 0;
    // Asked before the position, because decoding goes on past a bad block and may still reach the
    // last frame.
    if (const int error = acm_first_error(stream, &frame))
        return base::Failure(base::Text(sources::reason("__DECODER_STOPPED_AT__"),
                                        {sources::decoderError(error), std::to_string(frame),
                                         std::to_string(frames)}),
                             path);
    if (const uint64_t at = acm_pcm_tell(stream); at < frames)
        return base::Failure(base::Text(sources::reason("__STREAM_ENDS_AT__"),
                                        {std::to_string(at), std::to_string(frames)}),
                             path);
    return {};
}
