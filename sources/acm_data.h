#pragma once

// A sound source: one playable stream in a file or in memory, ACM first, Ogg Vorbis as fallback.
// Samples are interleaved signed 16-bit; positions and lengths are in frames; sizes in bytes.
// A file is read whole when its source is built, so reading samples never touches the disk.

#include "base/bytes.h"
#include "base/result.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

struct ACMStream;

class ACMData {
public:
    // ACM first, then Vorbis. When neither accepts the input the reason is logged, and handed
    // back: the system's reason for a file that cannot be read, else the decoders'.
    using Opened = base::Result<std::unique_ptr<ACMData>>;
    static Opened initWithPath(const std::string &path);
    static Opened initWithData(base::Bytes bytes);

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

    // Why a read to the end fell short, if it did: the decoder's first failure in this stream and
    // the frame where it met it (reads go on after it, so play goes on with what decodes), else
    // the frame where the stream ends before PCMTotal(); none when nothing went wrong. Named by
    // the file a source from a path was built from.
    std::optional<base::Failure> readFailure();

    // The bytes the source decodes: those it was built from, or the file's.
    const base::Bytes &data() const { return _data; }
    int64_t dataOffset() const { return _dataOffset; }
    void setDataOffset(int64_t offset) { _dataOffset = offset; }

    // The ACM stream of an ACM source (header facts for tools); null for Vorbis.
    ACMStream *acmStream() const { return _stream; }

protected:
    ACMData() = default;
    virtual void _coreInit();
    // ACM first, then Vorbis, over the bytes; empty (the Vorbis refusal logged, acmError set)
    // when neither takes them.
    static std::unique_ptr<ACMData> _open(base::Bytes bytes, int &acmError);

    ACMStream *_stream = nullptr;
    std::string _path; // empty for a source built from bytes
    base::Bytes _data;
    int64_t _dataOffset = 0;
    uint32_t _channels = 0;
    uint32_t _rate = 0;
    uint64_t _pcmTotal = 0;
    double _timeTotal = 0;
};
