#pragma once

// The sound source over an ACM stream (plain or behind a WAVC header), decoded by acm/ from the
// bytes it holds, which the decoder reads in place.

#include "base/bytes.h"
#include "sources/sound_source.h"

#include <cstdint>
#include <memory>
#include <string>

struct ACMStream;

class ACMData final : public SoundSource {
public:
    // Over bytes the decoder accepts, named by the file they were read from (path, empty for
    // bytes in memory); null, with the decoder's code in refusal, when it does not accept them.
    // sources::open is the way in for everyone else.
    static std::unique_ptr<ACMData> initWithData(base::Bytes bytes, std::string path, int &refusal);

    ~ACMData() override;
    ACMData(const ACMData &) = delete;
    ACMData &operator=(const ACMData &) = delete;

    uint32_t rate() const override { return _rate; }
    uint32_t channels() const override { return _channels; }
    uint64_t PCMTotal() const override { return _pcmTotal; }
    // In whole milliseconds, as the decoder counts the length.
    double timeTotal() const override { return _timeTotal; }

    uint64_t PCMTell() const override;
    // A frame past the end leaves the source at its end.
    void PCMSeek(uint64_t frame) override;
    // Decoding goes on past a block that does not decode, as the decoder does.
    size_t readFrames(int16_t *samples, size_t frames) override;
    // The decoder's first failure in this stream and the frame where it met it, else the frame
    // where the stream ends before PCMTotal(); named by the file a source was read from.
    base::Status readFailure() const override;
    // Why a stream read to its end stopped short of frames (the first block that did not decode,
    // or where it ended), about path; success when it did not. For every stream over such bytes.
    static base::Status readFailureOf(ACMStream *stream, uint64_t frames, const std::string &path);
    base::Bytes data() const override { return _data; }

    // The decoder's stream, for its header facts.
    ACMStream *acmStream() const { return _stream; }
    // Whether the decoder keeps a seek index for the stream, which a sources::IndexFiller may fill
    // ahead of the seeks.
    bool hasSeekIndex() const;

private:
    ACMData(base::Bytes bytes, std::string path);
    void _coreInit();

    ACMStream *_stream = nullptr;
    base::Bytes _data;
    std::string _path;
    uint32_t _channels = 0;
    uint32_t _rate = 0;
    uint64_t _pcmTotal = 0;
    double _timeTotal = 0;
};
