/*
 * Encodes PCM to Ogg Vorbis in memory in two steps: libvorbis turns samples into packets, and
 * libogg lays packets out in pages. Keeping the packets as plain values between the steps lets a
 * caller page the same packets in different ways. The remaining functions chain both steps for a
 * single stream, for two streams back to back, and for a file.
 */
#include "tests/support/vorbis_writer.h"

#include <vorbis/vorbisenc.h>

#include <stdexcept>

namespace support {

namespace {

// A page points into the stream state's own buffers, which later calls on that stream reuse, so
// both parts are copied at once.
void append(std::vector<uint8_t> &out, const ogg_page &page) {
    out.insert(out.end(), page.header, page.header + page.header_len);
    out.insert(out.end(), page.body, page.body + page.body_len);
}

} // namespace

std::vector<VorbisPacket> encodeVorbisPackets(const Pcm &pcm, float quality) {
    vorbis_info vi;
    vorbis_info_init(&vi);
    if (vorbis_encode_init_vbr(&vi, static_cast<long>(pcm.channels), static_cast<long>(pcm.rate),
                               quality) != 0) {
        // At this point only vi has been set up, so it alone is cleared before the throw.
        vorbis_info_clear(&vi);
        throw std::invalid_argument("vorbis_encode_init_vbr refused the format");
    }
    vorbis_comment vc;
    vorbis_comment_init(&vc);
    vorbis_dsp_state vd;
    vorbis_analysis_init(&vd, &vi);
    vorbis_block vb;
    vorbis_block_init(&vd, &vb);

    std::vector<VorbisPacket> out;
    // Copies the bytes out, because the encoder owns the packet's memory and reuses it for later
    // packets.
    auto keep = [&out](const ogg_packet &p) {
        out.push_back(
            {std::vector<uint8_t>(p.packet, p.packet + p.bytes), p.granulepos, p.e_o_s != 0});
    };
    ogg_packet header, comments, codebooks;
    vorbis_analysis_headerout(&vd, &vc, &header, &comments, &codebooks);
    keep(header);
    keep(comments);
    keep(codebooks);

    const uint64_t frames = pcm.frames();
    const uint64_t chunk = 4096;
    uint64_t done = 0;
    bool eos = false;
    while (!eos) {
        uint64_t n = std::min(chunk, frames - done);
        if (n == 0) {
            // Submitting zero frames tells the encoder that the input has ended. 10000 frames go
            // in as 4096, 4096, 1808 and then 0, and the loop runs on until a packet carries the
            // end-of-stream mark.
            vorbis_analysis_wrote(&vd, 0);
        } else {
            float **buffer = vorbis_analysis_buffer(&vd, static_cast<int>(n));
            // The encoder takes one float array per channel, so the samples are deinterleaved
            // here. Dividing by 32768 maps -32768 to exactly -1.
            for (uint64_t f = 0; f < n; ++f)
                for (uint32_t c = 0; c < pcm.channels; ++c)
                    buffer[c][f] = pcm.samples[(done + f) * pcm.channels + c] / 32768.0f;
            vorbis_analysis_wrote(&vd, static_cast<int>(n));
            done += n;
        }
        // One chunk may complete no block or several, so blocks and their packets are drained
        // before more input goes in.
        while (vorbis_analysis_blockout(&vd, &vb) == 1) {
            // No packet is requested here, because under bitrate management the finished packets
            // come from vorbis_bitrate_flushpacket.
            vorbis_analysis(&vb, nullptr);
            vorbis_bitrate_addblock(&vb);
            ogg_packet packet;
            while (vorbis_bitrate_flushpacket(&vd, &packet)) {
                keep(packet);
                eos = eos || packet.e_o_s;
            }
        }
    }

    // Cleared in reverse order of setup: the block refers to the DSP state, and that refers to vi,
    // which therefore goes last.
    vorbis_block_clear(&vb);
    vorbis_dsp_clear(&vd);
    vorbis_comment_clear(&vc);
    vorbis_info_clear(&vi);
    return out;
}

std::vector<uint8_t> writeOgg(const std::vector<VorbisPacket> &packets, int serial,
                              bool pagePerPacket) {
    ogg_stream_state os;
    ogg_stream_init(&os, serial);
    std::vector<uint8_t> out;
    ogg_page page;
    for (size_t i = 0; i < packets.size(); ++i) {
        const VorbisPacket &p = packets[i];
        ogg_packet packet{};
        // ogg_packet has no const pointer, but ogg_stream_packetin only reads the bytes and copies
        // them.
        packet.packet = const_cast<unsigned char *>(p.bytes.data());
        packet.bytes = static_cast<long>(p.bytes.size());
        packet.b_o_s = i == 0;
        packet.e_o_s = p.eos;
        packet.granulepos = p.granule;
        packet.packetno = static_cast<ogg_int64_t>(i);
        // libogg puts the first packet on a page of its own. The other two headers may share
        // pages, and the flush after packet 2 closes the last of these.
        ogg_stream_packetin(&os, &packet);
        // The audio starts on a fresh page, as decoders expect.
        if (i == 2 || (i > 2 && pagePerPacket))
            while (ogg_stream_flush(&os, &page)) append(out, page);
        else
            while (ogg_stream_pageout(&os, &page)) append(out, page);
    }
    while (ogg_stream_flush(&os, &page)) append(out, page);
    ogg_stream_clear(&os);
    return out;
}

std::vector<uint8_t> writeVorbis(const Pcm &pcm, float quality, int serial) {
    return writeOgg(encodeVorbisPackets(pcm, quality), serial);
}

std::vector<uint8_t> writeChainedVorbis(const Pcm &first, const Pcm &second, float quality) {
    std::vector<uint8_t> out = writeVorbis(first, quality, 1);
    // The second serial must differ from the first, since it marks where one logical stream ends
    // and the next begins.
    std::vector<uint8_t> tail = writeVorbis(second, quality, 2);
    out.insert(out.end(), tail.begin(), tail.end());
    return out;
}

std::string writeVorbisFile(const TempDir &dir, const std::string &name, const Pcm &pcm,
                            float quality) {
    return dir.write(name, writeVorbis(pcm, quality));
}

} // namespace support
