#include "sources/acm_data.h"

#include "acm/acm.h"
#include "base/log.h"
#include "sources/memory_io.h"
#include "sources/vorbis_data.h"

#include <algorithm>

std::unique_ptr<ACMData> ACMData::initWithPath(const std::string &path) {
    ACMStream *stream = nullptr;
    const int e = acm_open_file(&stream, path.c_str(), 0);
    if (e == ACM_OK) {
        std::unique_ptr<ACMData> source(new ACMData);
        source->_stream = stream;
        source->_coreInit();
        return source;
    }
    if (auto vorbis = ACMVorbisData::initWithPath(path)) return vorbis;
    base::log("WARNING: can't find acm file named %s; %s", path.c_str(), acm_strerror(e));
    return nullptr;
}

std::unique_ptr<ACMData> ACMData::initWithData(base::Bytes bytes) {
    if (!bytes) bytes = base::makeBytes({});
    int e = ACM_OK;
    {
        // The source is the decoder's input handle, so it must exist before the open.
        std::unique_ptr<ACMData> source(new ACMData);
        source->_data = bytes;
        e = acm_open_decoder(&source->_stream, source.get(), sources::memoryStreamIO(), 0);
        if (e == ACM_OK) {
            source->_coreInit();
            return source;
        }
    }
    if (auto vorbis = ACMVorbisData::initWithData(std::move(bytes))) return vorbis;
    base::log("WARNING: can't open acm data; %s", acm_strerror(e));
    return nullptr;
}

ACMData::~ACMData() {
    if (_stream) acm_close(_stream);
}

void ACMData::_coreInit() {
    _rate = acm_rate(_stream);
    _channels = acm_channels(_stream);
    _pcmTotal = acm_pcm_total(_stream);
    _timeTotal = acm_time_total(_stream) / 1000.0;
}

uint64_t ACMData::PCMTell() {
    return acm_pcm_tell(_stream);
}

void ACMData::PCMSeek(uint64_t frame) {
    // The decoder counts positions in 32 bits; past the end it stops at the end anyway.
    acm_seek_pcm(_stream, static_cast<uint32_t>(std::min(frame, _pcmTotal)));
}

int64_t ACMData::bufferSamples(uint8_t *buffer, uint32_t count, bool bigEndian) {
    // The decoder reports its byte counts as int.
    constexpr uint32_t maxRequest = 1u << 30;
    uint32_t total = 0;
    while (total < count) {
        const int r = acm_read_loop(_stream, buffer + total, std::min(count - total, maxRequest),
                                    bigEndian, 2, 1);
        if (r <= 0) break;
        total += static_cast<uint32_t>(r);
    }
    return total;
}
