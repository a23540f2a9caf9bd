#pragma once

// The sound source over an Ogg Vorbis stream, decoded by libvorbisfile. ACMData's construction
// falls back to it when the input is not ACM.

#include "sources/acm_data.h"

#include <memory>

struct OggVorbis_File;

class ACMVorbisData : public ACMData {
public:
    // Empty when libvorbisfile refuses the input (the reason is logged).
    static std::unique_ptr<ACMVorbisData> initWithData(base::Bytes bytes);

    ~ACMVorbisData() override;

    // Positions and lengths are those of the first logical stream; reading stops at its end.
    uint64_t PCMTell() override;
    // A frame past the end is refused and leaves the position where it was.
    void PCMSeek(uint64_t frame) override;
    int64_t bufferSamples(uint8_t *buffer, uint32_t count, bool bigEndian) override;

protected:
    void _coreInit() override;

private:
    ACMVorbisData();

    std::unique_ptr<OggVorbis_File> _vorbis;
};
