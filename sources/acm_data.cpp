#include "sources/acm_data.h"

#include "acm/acm.h"
#include "base/files.h"
#include "base/log.h"
#include "sources/memory_io.h"
#include "sources/vorbis_data.h"

#include <algorithm>

namespace {

std::string decoderReason(int code) {
    // Neither decoder took it: the ACM decoder's "Not an ACM file" would hide the Vorbis try.
    if (code == ACM_ERR_NOT_ACM) return "not an ACM stream or an Ogg Vorbis file";
    return acm_strerror(code);
}

} // namespace

std::unique_ptr<ACMData> ACMData::_open(base::Bytes bytes, int &acmError) {
    {
        // The source is the decoder's input handle, so it must exist before the open.
        std::unique_ptr<ACMData> source(new ACMData);
        source->_data = bytes;
        acmError = acm_open_decoder(&source->_stream, source.get(), sources::memoryStreamIO(), 0);
        if (acmError == ACM_OK) {
            source->_coreInit();
            return source;
        }
    }
    return ACMVorbisData::initWithData(std::move(bytes));
}

ACMData::Opened ACMData::initWithPath(const std::string &path) {
    // A named pipe without a writer would hold the read for ever.
    if (const base::Status regular = base::refuseNonRegularFile(path); !regular) {
        base::log("WARNING: can't find acm file named %s; %s", path.c_str(),
                  acm_strerror(ACM_ERR_OPEN));
        return base::Failure(regular.failure().reason, path);
    }
    // Read whole as it opens: playing then decodes from memory and never waits for the disk.
    base::Result<std::vector<uint8_t>> read = base::readFile(path);
    int e = ACM_ERR_OPEN;
    std::unique_ptr<ACMData> source;
    const bool empty = read && read->empty();
    if (read) {
        source = _open(base::makeBytes(std::move(*read)), e);
    } else {
        // Unreadable: the ACM decoder cannot open it, and Vorbis gets no input to refuse.
        ACMVorbisData::initWithData(base::makeBytes({}));
    }
    if (source) {
        source->_path = path;
        return source;
    }
    base::log("WARNING: can't find acm file named %s; %s", path.c_str(), acm_strerror(e));
    if (!read) return base::Failure(read.failure().reason, path);
    return base::Failure(empty ? "the file is empty" : decoderReason(e), path);
}

ACMData::Opened ACMData::initWithData(base::Bytes bytes) {
    if (!bytes) bytes = base::makeBytes({});
    const bool empty = bytes->empty();
    int e = ACM_OK;
    if (std::unique_ptr<ACMData> source = _open(std::move(bytes), e)) return source;
    base::log("WARNING: can't open acm data; %s", acm_strerror(e));
    // Bytes in memory are an archive's entry: either it holds nothing, or neither decoder takes it.
    return base::Failure(empty ? "the entry is empty" : decoderReason(ACM_ERR_NOT_ACM));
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

std::optional<base::Failure> ACMData::readFailure() {
    uint32_t frame = 0;
    if (const int error = _stream ? acm_first_error(_stream, &frame) : ACM_OK)
        return base::Failure(std::string(acm_strerror(error)) + " at frame " +
                                 std::to_string(frame) + " of " + std::to_string(_pcmTotal),
                             _path);
    if (PCMTell() >= _pcmTotal) return std::nullopt;
    return base::Failure("the stream ends at frame " + std::to_string(PCMTell()) + " of " +
                             std::to_string(_pcmTotal),
                         _path);
}
