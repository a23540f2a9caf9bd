/*
 * Collects a sound's format facts from an opened source and, on request, decodes it whole to learn
 * whether it holds to the end. The two probeSound overloads differ only in what they open; probe
 * then turns a failed open into its own failure, reads the facts, and decodes the same source
 * last.
 */
#include "inputs/sound_facts.h"

#include "acm/acm.h"
#include "sources/acm_data.h"
#include "sources/open.h"

#include <vector>

namespace inputs {
namespace {

SoundFacts factsOf(const SoundSource &source) {
    SoundFacts facts;
    facts.rate = source.rate();
    facts.channels = source.channels();
    facts.frames = source.PCMTotal();
    // The source's dynamic type decides the kind: one that gives no ACM stream is reported as
    // Vorbis, with acm left empty.
    const auto *acm = dynamic_cast<const ACMData *>(&source);
    ACMStream *stream = acm ? acm->acmStream() : nullptr;
    if (!stream) {
        facts.kind = SoundKind::Vorbis;
        return facts;
    }
    facts.kind = acm_is_wavc(stream) ? SoundKind::WAVC : SoundKind::ACM;
    const ACMStreamInfo *info = acm_info(stream);
    facts.acm = ACMHeaderFacts{info->header_channels, info->col_shift,         info->col_count,
                               info->row_count,       acm_value_total(stream), acm_bitrate(stream)};
    return facts;
}

// Decodes from the start to the end and says what stopped it early, if anything.
base::Status decodeToEnd(SoundSource &source) {
    source.PCMSeek(0);
    std::vector<int16_t> scratch(1u << 15);
    // The buffer's 32768 values are shared by the channels, so stereo reads up to 16384 frames a
    // call.
    while (source.readFrames(scratch.data(), scratch.size() / source.channels()) > 0) {}
    return source.readFailure();
}

base::Result<ProbedSound> probe(sources::Opened source, bool check) {
    if (!source) return source.failure();
    ProbedSound probed{factsOf(*source), std::nullopt};
    if (check) probed.decoded = decodeToEnd(*source);
    return probed;
}

} // namespace

uint64_t SoundFacts::milliseconds() const {
    if (!rate) return 0;
    // Whole seconds and the remainder are converted apart, so frames is never multiplied by 1000
    // as a whole. 33075 frames at 22050 give 1000 + 500.
    return frames / rate * 1000 + (frames % rate * 1000 + rate / 2) / rate;
}

base::Result<ProbedSound> probeSound(const std::string &path, bool check) {
    return probe(sources::open(path), check);
}

base::Result<ProbedSound> probeSound(base::Bytes bytes, bool check) {
    return probe(sources::open(std::move(bytes)), check);
}

} // namespace inputs
