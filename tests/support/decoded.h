#pragma once

// What the player reads from a sound file, for tests that check what a writer made: its samples,
// and an ACM stream's header facts. Inline, so that only the tests that link the sources need
// them.

#include "acm/acm.h"
#include "sources/acm_data.h"
#include "sources/open.h"

#include <cstdint>
#include <string>
#include <vector>

namespace support {

// Every sample the player reads from the file; none when it does not open.
inline std::vector<int16_t> playerSamples(const std::string &path) {
    sources::Opened source = sources::open(path);
    if (!source) return {};
    std::vector<int16_t> samples(source->PCMTotal() * source->channels());
    samples.resize(source->readFrames(samples.data(), source->PCMTotal()) * source->channels());
    return samples;
}

struct DecodedACM {
    uint32_t channels = 0, rate = 0, frames = 0, colShift = 0;
    bool wavc = false;
    std::vector<int16_t> samples;
};

// The same of an ACM or WAVC file, with its header's facts; all zero when it is not one.
inline DecodedACM decodeACM(const std::string &path) {
    DecodedACM d;
    sources::Opened source = sources::open(path);
    const auto *acm = source ? dynamic_cast<const ACMData *>(&*source) : nullptr;
    if (!acm) return d;
    d.channels = source->channels();
    d.rate = source->rate();
    d.frames = static_cast<uint32_t>(source->PCMTotal());
    d.wavc = acm_is_wavc(acm->acmStream());
    d.colShift = acm_info(acm->acmStream())->col_shift;
    d.samples.resize(uint64_t{d.frames} * d.channels);
    d.samples.resize(source->readFrames(d.samples.data(), d.frames) * d.channels);
    return d;
}

} // namespace support
