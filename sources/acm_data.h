#pragma once

// A sound source: one playable stream in a file or in memory, ACM first, Ogg Vorbis as fallback.
// Samples are interleaved signed 16-bit; positions and lengths are in frames; sizes in bytes.

#include "base/bytes.h"

#include <cstdint>
#include <memory>
#include <string>

struct ACMStream;

class ACMData {
public:
    // ACM first, then Vorbis; empty when neither accepts the input (the reason is logged).
    static std::unique_ptr<ACMData> initWithPath(const std::string &path);
    static std::unique_ptr<ACMData> initWithData(base::Bytes bytes);

    virtual ~ACMData();
    ACMData(const ACMData &) = delete;
    ACMData &operator=(const ACMData &) = delete;

    uint32_t rate() const { return _rate; }
    uint32_t channels() const { return _channels; }
    uint64_t PCMTotal() const { return _pcmTotal; }
    double timeTotal() const { return _timeTotal; }

    virtual uint64_t PCMTell();
    virtual void PCMSeek(uint64_t frame);
    // Writes up to count bytes; returns the bytes written, 0 at the end of the source.
    virtual int64_t bufferSamples(uint8_t *buffer, uint32_t count, bool bigEndian);

    const base::Bytes &data() const { return _data; }
    int64_t dataOffset() const { return _dataOffset; }
    void setDataOffset(int64_t offset) { _dataOffset = offset; }

    // The ACM stream of an ACM source (header facts for tools); null for Vorbis.
    ACMStream *acmStream() const { return _stream; }

protected:
    ACMData() = default;
    virtual void _coreInit();

    ACMStream *_stream = nullptr;
    base::Bytes _data;
    int64_t _dataOffset = 0;
    uint32_t _channels = 0;
    uint32_t _rate = 0;
    uint64_t _pcmTotal = 0;
    double _timeTotal = 0;
};
