#include "sources/vorbis_data.h"

#include "sources/ogg_links.h"
#include "sources/reasons.h"

#include <vorbis/vorbisfile.h>

#include <algorithm>
#include <bit>
#include <climits>

namespace {

const ov_callbacks memoryCallbacks = {sources::read_func, sources::seek_func, sources::close_func,
                                      sources::tell_func};

// The library writes the byte order asked for: the machine's makes them the samples themselves.
constexpr int kBigEndian = std::endian::native == std::endian::big;

} // namespace

ACMVorbisData::ACMVorbisData(base::Bytes bytes, std::string path)
    : _input{std::move(bytes)}, _path(std::move(path)) {}

std::unique_ptr<ACMVorbisData> ACMVorbisData::initWithData(base::Bytes bytes, std::string path,
                                                           int &refusal) {
    // The first link only, which is all the source plays (sources/ogg_links.h says why).
    if (const size_t first = bytes ? sources::firstOggLinkSize(*bytes) : 0;
        bytes && first < bytes->size())
        bytes = base::sliceBytes(bytes, 0, first);
    // The input is the library's handle, so the source holds it before the open.
    std::unique_ptr<ACMVorbisData> source(new ACMVorbisData(std::move(bytes), std::move(path)));
    auto vf = std::make_unique<OggVorbis_File>();
    // On failure libvorbisfile has already cleared the state.
    refusal = ov_open_callbacks(&source->_input, vf.get(), nullptr, 0, memoryCallbacks);
    if (refusal < 0) return nullptr;
    source->_vorbis = std::move(vf);
    source->_coreInit();
    return source;
}

ACMVorbisData::~ACMVorbisData() {
    if (_vorbis) ov_clear(_vorbis.get());
}

void ACMVorbisData::_coreInit() {
    OggVorbis_File *vf = _vorbis.get();
    const vorbis_info *info = ov_info(vf, 0);
    _rate = static_cast<uint32_t>(info->rate);
    _channels = static_cast<uint32_t>(info->channels);
    // Negative (unknown) only for an input that cannot seek.
    _pcmTotal = static_cast<uint64_t>(std::max<ogg_int64_t>(ov_pcm_total(vf, 0), 0));
    _timeTotal = std::max(ov_time_total(vf, 0), 0.0);
    // The library sets up its decoder on the first read: done here, so that reading on the
    // audio thread allocates nothing. That read is undone by going back to the first frame.
    char first[4096];
    ov_read(vf, first, sizeof first, kBigEndian, 2, 1, nullptr);
    ov_pcm_seek(vf, 0);
}

uint64_t ACMVorbisData::PCMTell() const {
    // Damaged page positions may place the stream past the first link's length, where this
    // source ends.
    const ogg_int64_t at = std::max<ogg_int64_t>(ov_pcm_tell(_vorbis.get()), 0);
    return std::min(static_cast<uint64_t>(at), _pcmTotal);
}

void ACMVorbisData::PCMSeek(uint64_t frame) {
    // Frames of later links lie past this source's end.
    if (frame > _pcmTotal) return;
    ov_pcm_seek(_vorbis.get(), static_cast<ogg_int64_t>(frame));
}

size_t ACMVorbisData::readFrames(int16_t *samples, size_t frames) {
    // Stop at the end of the first link: later links may differ in rate and channels, and the
    // length reported is the first link's.
    const uint64_t frameBytes = 2ull * _channels;
    const uint64_t want = std::min<uint64_t>(frames, _pcmTotal - PCMTell()) * frameBytes;
    auto *bytes = reinterpret_cast<char *>(samples);
    uint64_t total = 0;
    while (total < want) {
        const int ask = static_cast<int>(std::min<uint64_t>(want - total, INT_MAX));
        const long r = ov_read(_vorbis.get(), bytes + total, ask, kBigEndian, 2, 1, nullptr);
        if (r <= 0) break;
        total += static_cast<uint64_t>(r);
    }
    return static_cast<size_t>(total / frameBytes);
}

base::Status ACMVorbisData::readFailure() const {
    if (const uint64_t at = PCMTell(); at < _pcmTotal)
        return base::Failure(base::Text(sources::reason("__STREAM_ENDS_AT__"),
                                        {std::to_string(at), std::to_string(_pcmTotal)}),
                             _path);
    return {};
}
