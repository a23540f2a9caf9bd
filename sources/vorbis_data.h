#pragma once

// The sound source over an Ogg Vorbis stream, decoded by libvorbisfile from the bytes it holds.

#include "base/bytes.h"
#include "sources/memory_io.h"
#include "sources/sound_source.h"

#include <memory>
#include <string>

struct OggVorbis_File;

class ACMVorbisData final : public SoundSource {
public:
    // Over bytes libvorbisfile accepts, named by the file they were read from (path, empty for
    // bytes in memory); null, with the library's code in refusal, when it does not accept them.
    // sources::open is the way in for everyone else.
    static std::unique_ptr<ACMVorbisData> initWithData(base::Bytes bytes, std::string path,
                                                       int &refusal);

    ~ACMVorbisData() override;
    ACMVorbisData(const ACMVorbisData &) = delete;
    ACMVorbisData &operator=(const ACMVorbisData &) = delete;

    // Facts, positions and lengths are those of the first logical stream; reading stops at its
    // end.
    uint32_t rate() const override { return _rate; }
    uint32_t channels() const override { return _channels; }
    uint64_t PCMTotal() const override { return _pcmTotal; }
    double timeTotal() const override { return _timeTotal; }

    uint64_t PCMTell() const override;
    // A frame past the end is refused and leaves the position where it was.
    void PCMSeek(uint64_t frame) override;
    // A stretch the library cannot decode ends the fill; the next asks it again.
    size_t readFrames(int16_t *samples, size_t frames) override;
    // Where the stream ended before PCMTotal(); named by the file a source was read from.
    base::Status readFailure() const override;
    base::Bytes data() const override { return _input.bytes; }

private:
    ACMVorbisData(base::Bytes bytes, std::string path);
    void _coreInit();

    sources::MemoryInput _input;
    std::unique_ptr<OggVorbis_File> _vorbis;
    std::string _path;
    uint32_t _channels = 0;
    uint32_t _rate = 0;
    uint64_t _pcmTotal = 0;
    double _timeTotal = 0;
};
