#pragma once

// Ogg Vorbis fixtures, encoded with libvorbisenc from PCM generated here.

#include "tests/support/signals.h"
#include "tests/support/temp_dir.h"

#include <cstdint>
#include <string>
#include <vector>

namespace support {

// One packet of a logical stream as the encoder hands it out.
struct VorbisPacket {
    std::vector<uint8_t> bytes;
    int64_t granule = 0; // frames decoded once this packet is; 0 for the headers
    bool eos = false;
};

// The three headers (identification, comments, codebooks), then the audio packets. The headers
// depend only on the rate, the channels and the quality.
std::vector<VorbisPacket> encodeVorbisPackets(const Pcm &pcm, float quality = 0.4f);

// The packets of one logical stream in Ogg pages: the headers on pages of their own, then the
// audio packets, each on a page of its own when pagePerPacket, else as libogg fills pages.
std::vector<uint8_t> writeOgg(const std::vector<VorbisPacket> &packets, int serial = 1,
                              bool pagePerPacket = false);

// One logical stream. quality is vorbis_encode_init_vbr's (-0.1 to 1.0); the serial number tells
// the logical streams of a chained file apart. The encoder is deterministic: the same arguments
// give the same bytes.
std::vector<uint8_t> writeVorbis(const Pcm &pcm, float quality = 0.4f, int serial = 1);

// Two logical streams back to back: first's bytes exactly as writeVorbis(first, quality, 1)
// gives them, followed by second's with serial 2.
std::vector<uint8_t> writeChainedVorbis(const Pcm &first, const Pcm &second, float quality = 0.4f);

// writeVorbis into a file below dir; returns its full path.
std::string writeVorbisFile(const TempDir &dir, const std::string &name, const Pcm &pcm,
                            float quality = 0.4f);

} // namespace support
