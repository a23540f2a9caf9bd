// The Vorbis source past the first page: the input's bytes become Vorbis packets in Ogg pages
// with valid CRCs (libogg's stream encoder), after valid headers from libvorbisenc, so what the
// fuzzer changes reaches the audio decoding, the page positions and seeking.
//
// Input: a 2-byte control prefix, then packets.
//   byte 0: bits 0-1 the encoder settings of the first link's headers (vorbis_modes.h); bit 2:
//           the first two packets are the identification and comment headers instead (the
//           codebooks stay the encoder's: libvorbis 1.3.7 divides by zero decoding under some
//           damaged codebooks, which no caller can guard against)
//   byte 1: seed of the read sizes and seek targets
//   each packet: u16 length, u16 granule step, a flags byte, then the packet's bytes. Flags:
//     bit 0: end the page after the packet; bit 1: the granule steps back;
//     bit 2: the pages the packet completes are left out (a hole);
//     bit 3: the packet ends its logical stream, and a next packet starts a new link (chained)
//            with the headers of settings bits 4-5
//
// The oracle is libvorbisfile itself over the first link's bytes, which end where the target began
// the next link (the source hands the library no others), through memory callbacks written here:
// the source must open when the library does, with the first link's facts, and deliver the first
// link's samples as one plain decode gives them, whatever its read sizes, and the same positions
// and samples after each seek. Where the stream's page positions disagree with its packets (a
// hole, a granule out of step), the positions are the library's to choose; then only the shape
// of what is read is checked.

#include "base/log.h"
#include "fuzz/check.h"
#include "fuzz/vorbis_modes.h"
#include "sources/ogg_links.h"
#include "sources/open.h"
#include "sources/vorbis_data.h"
#include "tests/support/vorbis_writer.h"

#include <ogg/ogg.h>
#include <vorbis/vorbisfile.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <optional>
#include <vector>

namespace {

using fuzz::require;

// The byte order the source's samples lie in, as the library is asked for them.
constexpr bool kNativeBig = std::endian::native == std::endian::big;
using fuzz::Rng;
using Bytes = std::vector<uint8_t>;

// Bytes decoded per source, so that a stream declaring hours of sound costs bounded time.
constexpr uint64_t kMaxBytes = 1 << 18;
constexpr int kMaxLinks = 8;

// The three header packets of each encoder setting.
std::array<std::vector<Bytes>, 4> gHeaders;

class OggWriter {
public:
    ~OggWriter() { ogg_stream_clear(&_os); }

    void begin() {
        ogg_stream_clear(&_os);
        ogg_stream_init(&_os, ++_serial);
        _packetNo = 0;
        _granule = 0;
    }
    void packet(const uint8_t *bytes, size_t size, int64_t granule, bool eos) {
        ogg_packet p{};
        p.packet = const_cast<uint8_t *>(bytes);
        p.bytes = long(size);
        p.b_o_s = _packetNo == 0;
        p.e_o_s = eos;
        p.granulepos = granule;
        p.packetno = _packetNo++;
        ogg_stream_packetin(&_os, &p);
    }
    void pages(bool flush, bool drop) {
        ogg_page page;
        while (flush ? ogg_stream_flush(&_os, &page) : ogg_stream_pageout(&_os, &page)) {
            if (drop) continue;
            out.insert(out.end(), page.header, page.header + page.header_len);
            out.insert(out.end(), page.body, page.body + page.body_len);
        }
    }
    void headers(const std::vector<Bytes> &h, size_t from = 0) {
        for (size_t i = from; i < h.size(); ++i) packet(h[i].data(), h[i].size(), 0, false);
        pages(true, false); // the audio starts on a fresh page
    }
    int64_t &granule() { return _granule; }

    Bytes out;

private:
    ogg_stream_state _os{};
    int _serial = 0;
    int64_t _packetNo = 0;
    int64_t _granule = 0;
};

// The file, and where each of its links begins.
struct Ogg {
    Bytes bytes;
    std::vector<size_t> links;

    // Where the first link that holds any page ends, when that link opens with its first page and
    // holds a page past its opening ones; none otherwise (a link of opening pages alone groups
    // with the opening pages of the next, as multiplexed streams do: the library's to judge).
    std::optional<size_t> firstLinkEnd() const {
        for (size_t i = 0; i < links.size(); ++i) {
            const size_t end = i + 1 < links.size() ? links[i + 1] : bytes.size();
            if (end == links[i]) continue;
            bool opens = true, past = false;
            // Pages as the target wrote them: a 27-byte header, its segment table, the segments.
            for (size_t at = links[i]; at < end;) {
                const uint8_t *page = bytes.data() + at;
                const bool bos = page[5] & 2;
                if (at == links[i]) opens = std::memcmp(page, "OggS", 4) == 0 && bos;
                past = past || !bos;
                size_t length = 27 + page[26];
                for (int k = 0; k < page[26]; ++k) length += page[27 + k];
                at += length;
            }
            if (!opens || (!past && end < bytes.size())) return std::nullopt;
            return end;
        }
        return bytes.size();
    }
};

Ogg buildOgg(const uint8_t *data, size_t size) {
    std::vector<size_t> starts = {0};
    OggWriter ogg;
    ogg.begin();
    const bool inputHeaders = data[0] & 4;
    if (!inputHeaders) ogg.headers(gHeaders[data[0] & 3]);
    size_t at = 2;
    int links = 1, packets = 0;
    bool open = true;
    while (at + 5 <= size) {
        const size_t length = std::min<size_t>(data[at] | data[at + 1] << 8, size - at - 5);
        const int64_t step = data[at + 2] | data[at + 3] << 8;
        const uint8_t flags = data[at + 4];
        const uint8_t *bytes = data + at + 5;
        at += 5 + length;
        if (!open) {
            if (++links > kMaxLinks) break;
            starts.push_back(ogg.out.size());
            ogg.begin();
            ogg.headers(gHeaders[flags >> 4 & 3]);
            open = true;
        }
        int64_t &granule = ogg.granule();
        granule += flags & 2 ? -step : step;
        const bool eos = flags & 8;
        const bool header = inputHeaders && packets < 2;
        ogg.packet(bytes, length, header ? 0 : granule, eos);
        if (header && ++packets == 2) ogg.headers(gHeaders[data[0] & 3], 2);
        ogg.pages(flags & 1 || eos, flags & 4);
        open = !eos;
    }
    ogg.pages(true, false);
    return {std::move(ogg.out), std::move(starts)};
}

// The oracle's own memory input: as a stream over memory, it refuses a position outside the data
// and stays where it was.
struct Memory {
    const Bytes *bytes;
    int64_t pos = 0;
};

size_t memRead(void *dst, size_t size, size_t count, void *handle) {
    auto *m = static_cast<Memory *>(handle);
    const int64_t n = int64_t(m->bytes->size());
    if (m->pos >= n) return 0;
    const size_t k = std::min<size_t>(size * count, size_t(n - m->pos));
    std::memcpy(dst, m->bytes->data() + m->pos, k);
    m->pos += int64_t(k);
    return k;
}

int memSeek(void *handle, ogg_int64_t offset, int whence) {
    auto *m = static_cast<Memory *>(handle);
    const int64_t n = int64_t(m->bytes->size());
    if (whence != SEEK_SET && whence != SEEK_CUR && whence != SEEK_END) return -1;
    const int64_t from = whence == SEEK_SET ? 0 : whence == SEEK_CUR ? m->pos : n;
    int64_t to = 0;
    if (__builtin_add_overflow(from, offset, &to) || to < 0 || to > n) return -1;
    m->pos = to;
    return 0;
}

long memTell(void *handle) {
    return long(static_cast<Memory *>(handle)->pos);
}

struct Oracle {
    Memory memory;
    OggVorbis_File vf{};
    bool opened;

    explicit Oracle(const Bytes &bytes) : memory{&bytes} {
        const ov_callbacks callbacks = {memRead, memSeek, nullptr, memTell};
        opened = ov_open_callbacks(&memory, &vf, nullptr, 0, callbacks) == 0;
        // As the source sets up: one read, so that the decoder is made, then back to the start.
        if (opened) {
            char first[4096];
            ov_read(&vf, first, sizeof first, 0, 2, 1, nullptr);
            ov_pcm_seek(&vf, 0);
        }
    }
    ~Oracle() {
        if (opened) ov_clear(&vf);
    }
    uint64_t tell() { return uint64_t(std::max<ogg_int64_t>(ov_pcm_tell(&vf), 0)); }

    // Up to count bytes (whole frames) of the first link from the position, as one caller of
    // ov_read would take them; sets steady to false when a position moved otherwise than by the
    // frames read.
    Bytes read(uint64_t count, uint64_t total, uint64_t frameBytes, bool big, bool &steady) {
        Bytes out;
        const uint64_t from = tell();
        const uint64_t want =
            std::min(count - count % frameBytes, (total - std::min(from, total)) * frameBytes);
        std::vector<char> buf(4096);
        while (out.size() < want) {
            const uint64_t before = tell();
            const int ask = int(std::min<uint64_t>(want - out.size(), buf.size()));
            const long r = ov_read(&vf, buf.data(), ask, big, 2, 1, nullptr);
            if (r <= 0) {
                if (r < 0 || tell() != before) steady = false;
                break;
            }
            if (tell() != before + uint64_t(r) / frameBytes) steady = false;
            out.insert(out.end(), buf.begin(), buf.begin() + r);
        }
        return out;
    }
};

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
    base::setLogSink([](std::string_view) {});
    for (size_t i = 0; i < gHeaders.size(); ++i) {
        const fuzz::VorbisMode &mode = fuzz::kVorbisModes[i];
        const std::vector<support::VorbisPacket> packets = support::encodeVorbisPackets(
            support::makeSignal(support::Signal::Tone, mode.rate, mode.channels, 0), mode.quality);
        for (size_t p = 0; p < 3; ++p) gHeaders[i].push_back(packets[p].bytes);
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    // The library's own handle on the stream is open beside the source's.
    const fuzz::HeapBound bound(size, 64, 2 * fuzz::kVorbisStreamBytes);
    if (size < 2) return 0;
    const Ogg ogg = buildOgg(data, size);
    Rng rng{data[1] * 2654435761u + 11};

    const size_t firstLinkEnd = sources::firstOggLinkSize(ogg.bytes);
    if (const std::optional<size_t> expected = ogg.firstLinkEnd())
        require(firstLinkEnd == *expected,
                "the first link ends elsewhere than the target wrote it");
    const Bytes firstLink(ogg.bytes.begin(), ogg.bytes.begin() + ptrdiff_t(firstLinkEnd));
    Oracle oracle(firstLink);
    sources::Opened opened = sources::open(base::makeBytes(ogg.bytes));
    require(bool(opened) == oracle.opened, "the source and the library disagree about opening");
    if (!opened) return 0;
    std::unique_ptr<SoundSource> source = std::move(opened).value();
    require(dynamic_cast<ACMVorbisData *>(source.get()) != nullptr, "an Ogg stream opened as ACM");
    const vorbis_info *info = ov_info(&oracle.vf, 0);
    require(source->rate() == uint32_t(info->rate) &&
                source->channels() == uint32_t(info->channels),
            "the first link's rate and channels");
    if (!(data[0] & 4)) {
        const fuzz::VorbisMode &mode = fuzz::kVorbisModes[data[0] & 3];
        require(source->rate() == mode.rate && source->channels() == mode.channels,
                "the headers' rate and channels");
    }
    const uint64_t total = source->PCMTotal();
    require(total == uint64_t(std::max<ogg_int64_t>(ov_pcm_total(&oracle.vf, 0), 0)),
            "the first link's length");
    // The source is the library's first link: its positions end where the link does.
    require(source->PCMTell() == std::min(oracle.tell(), total), "the position after opening");
    const uint64_t frameBytes = 2 * uint64_t{source->channels()};

    // The first link once through, in one plain decode and in the source's pieces.
    bool steady = true;
    const Bytes expected = oracle.read(kMaxBytes, total, frameBytes, kNativeBig, steady);
    Bytes got;
    std::vector<int16_t> buf(65536 / 2);
    int zeros = 0;
    while (got.size() < expected.size() && zeros < 16) {
        const uint64_t n = fuzz::readSize(rng) / frameBytes;
        const size_t r = source->readFrames(buf.data(), n);
        require(r <= n, "a read of more frames than asked for");
        require(source->PCMTell() <= total, "a position past the end");
        const auto *bytes = reinterpret_cast<const uint8_t *>(buf.data());
        got.insert(got.end(), bytes, bytes + r * frameBytes);
        // Reads of no frame say nothing about the end.
        if (n > 0) zeros = r == 0 ? zeros + 1 : 0;
    }
    if (steady) {
        const size_t common = std::min(got.size(), expected.size());
        require(std::equal(expected.begin(), expected.begin() + common, got.begin()),
                "the source's samples differ from the library's");
        // Short of the budget the plain decode reached the end, and so must the source.
        if (expected.size() < kMaxBytes - kMaxBytes % frameBytes) {
            require(got.size() == expected.size() && source->readFrames(buf.data(), 1) == 0,
                    "the source's first link ends elsewhere than the library's");
            if (oracle.tell() >= total)
                require(source->PCMTell() == total, "the position at the end of the first link");
        }
    }
    // A last piece that reached past the plain decode's budget left the source further on.
    if (got.size() > expected.size()) steady = false;

    // Seeks, to frames past the end too, which the source refuses.
    for (int i = 0; i < 4; ++i) {
        const uint64_t frame = rng.next() % (total + total / 2 + 2);
        source->PCMSeek(frame);
        require(source->PCMTell() <= total, "a position past the end after a seek");
        if (frame <= total) ov_pcm_seek(&oracle.vf, ogg_int64_t(frame));
        // Once reading went its own ways, whether a seek succeeds depends on where each stood.
        if (steady)
            require(source->PCMTell() == std::min(oracle.tell(), total),
                    "the position after a seek");
        const uint64_t n = fuzz::readSize(rng) / frameBytes;
        const Bytes want = oracle.read(n * frameBytes, total, frameBytes, kNativeBig, steady);
        const size_t r = source->readFrames(buf.data(), n);
        require(r <= n, "a read after a seek of more frames than asked for");
        if (steady)
            require(r * frameBytes == want.size() &&
                        std::equal(want.begin(), want.end(),
                                   reinterpret_cast<const uint8_t *>(buf.data())),
                    "the samples after a seek differ from the library's");
    }
    return 0;
}
