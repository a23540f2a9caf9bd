#include "tests/support/vorbis_writer.h"

#include <vorbis/vorbisenc.h>

#include <stdexcept>

namespace support {

namespace {

void append(std::vector<uint8_t> &out, const ogg_page &page) {
    out.insert(out.end(), page.header, page.header + page.header_len);
    out.insert(out.end(), page.body, page.body + page.body_len);
}

} // namespace

std::vector<uint8_t> writeVorbis(const Pcm &pcm, float quality, int serial) {
    vorbis_info vi;
    vorbis_info_init(&vi);
    if (vorbis_encode_init_vbr(&vi, static_cast<long>(pcm.channels), static_cast<long>(pcm.rate),
                               quality) != 0) {
        vorbis_info_clear(&vi);
        throw std::invalid_argument("vorbis_encode_init_vbr refused the format");
    }
    vorbis_comment vc;
    vorbis_comment_init(&vc);
    vorbis_dsp_state vd;
    vorbis_analysis_init(&vd, &vi);
    vorbis_block vb;
    vorbis_block_init(&vd, &vb);
    ogg_stream_state os;
    ogg_stream_init(&os, serial);

    std::vector<uint8_t> out;
    ogg_packet header, comments, codebooks;
    vorbis_analysis_headerout(&vd, &vc, &header, &comments, &codebooks);
    ogg_stream_packetin(&os, &header);
    ogg_stream_packetin(&os, &comments);
    ogg_stream_packetin(&os, &codebooks);
    ogg_page page;
    // The audio starts on a fresh page, as decoders expect.
    while (ogg_stream_flush(&os, &page)) append(out, page);

    const uint64_t frames = pcm.frames();
    const uint64_t chunk = 4096;
    uint64_t done = 0;
    bool eos = false;
    while (!eos) {
        uint64_t n = std::min(chunk, frames - done);
        if (n == 0) {
            vorbis_analysis_wrote(&vd, 0);
        } else {
            float **buffer = vorbis_analysis_buffer(&vd, static_cast<int>(n));
            for (uint64_t f = 0; f < n; ++f)
                for (uint32_t c = 0; c < pcm.channels; ++c)
                    buffer[c][f] = pcm.samples[(done + f) * pcm.channels + c] / 32768.0f;
            vorbis_analysis_wrote(&vd, static_cast<int>(n));
            done += n;
        }
        while (vorbis_analysis_blockout(&vd, &vb) == 1) {
            vorbis_analysis(&vb, nullptr);
            vorbis_bitrate_addblock(&vb);
            ogg_packet packet;
            while (vorbis_bitrate_flushpacket(&vd, &packet)) {
                ogg_stream_packetin(&os, &packet);
                while (ogg_stream_pageout(&os, &page)) {
                    append(out, page);
                    if (ogg_page_eos(&page)) eos = true;
                }
            }
        }
    }

    ogg_stream_clear(&os);
    vorbis_block_clear(&vb);
    vorbis_dsp_clear(&vd);
    vorbis_comment_clear(&vc);
    vorbis_info_clear(&vi);
    return out;
}

std::vector<uint8_t> writeChainedVorbis(const Pcm &first, const Pcm &second, float quality) {
    std::vector<uint8_t> out = writeVorbis(first, quality, 1);
    std::vector<uint8_t> tail = writeVorbis(second, quality, 2);
    out.insert(out.end(), tail.begin(), tail.end());
    return out;
}

std::string writeVorbisFile(const TempDir &dir, const std::string &name, const Pcm &pcm,
                            float quality) {
    return dir.write(name, writeVorbis(pcm, quality));
}

} // namespace support
