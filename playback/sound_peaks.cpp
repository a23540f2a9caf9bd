/*
 * Decodes a sound one buffer per call into peaks whose size is fixed beforehand from the source's
 * claimed length.
 */
#include "playback/sound_peaks.h"

#include "playback/index_pass.h"
#include "sources/open.h"

#include <algorithm>

namespace playback {

base::Result<std::unique_ptr<SoundPeaks>> SoundPeaks::open(base::Bytes bytes) {
    sources::Opened opened = sources::open(std::move(bytes));
    if (!opened) return opened.failure();
    return std::unique_ptr<SoundPeaks>(new SoundPeaks(std::move(opened).value()));
}

SoundPeaks::SoundPeaks(std::unique_ptr<SoundSource> source)
    : _source(std::move(source)),
      _peaks(std::make_shared<Peaks>(_source->PCMTotal(), _source->channels())), _shared(_peaks),
      _samples(IndexPass::kStretchValues) {}

SoundPeaks::~SoundPeaks() = default;

bool SoundPeaks::next() {
    // The buffer holds interleaved values, so stereo gets half the frames of mono; a channel count
    // of 0 divides by 1.
    const size_t frames = _samples.size() / std::max(_source->channels(), 1u);
    const size_t got = _source->readFrames(_samples.data(), frames);
    _peaks->add(_samples.data(), got);
    // Only an empty read finishes the peaks, even short of PCMTotal().
    if (got == 0) _peaks->finish();
    return got > 0;
}

} // namespace playback
