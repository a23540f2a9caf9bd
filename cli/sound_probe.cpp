/*
 * Gathers the facts shown about an opened sound source and test-decodes it from start to end.
 * Rate, channels and length come from the interface shared by all sources, while the header facts
 * are added only when the source turns out to hold an ACM stream.
 */
#include "cli/sound_probe.h"

#include "acm/acm.h"
#include "file_names/file_names.h"
#include "sources/acm_data.h"

#include <vector>

namespace cli {

namespace {

// By SoundKind, in its order: the key `info --json` prints, and the name people read.
struct KindText {
    const char *key;
    const char *name;
};
// A new SoundKind needs its row here at the same position, since kindKey and kindName index by the
// enum's value without a bounds check.
constexpr KindText kKindTexts[] = {{"acm", "ACM"}, {"wavc", "WAVC"}, {"vorbis", "Ogg Vorbis"}};

} // namespace

QString kindKey(SoundKind kind) {
    return kKindTexts[static_cast<size_t>(kind)].key;
}

QString kindName(SoundKind kind) {
    return kKindTexts[static_cast<size_t>(kind)].name;
}

SoundFacts factsOf(const SoundSource &source) {
    SoundFacts facts;
    facts.rate = source.rate();
    facts.channels = source.channels();
    facts.frames = source.PCMTotal();
    facts.seconds = source.timeTotal();
    const auto *acm = dynamic_cast<const ACMData *>(&source);
    ACMStream *stream = acm ? acm->acmStream() : nullptr;
    // Whatever has no ACM stream counts as Vorbis, and facts.acm stays empty for it.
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

std::optional<QString> decodeFailure(SoundSource &source) {
    source.PCMSeek(0);
    std::vector<int16_t> scratch(1u << 15);
    // readFrames takes frames, not samples: the 32768 samples of scratch hold 16384 stereo frames.
    while (source.readFrames(scratch.data(), scratch.size() / source.channels()) > 0) {}
    std::optional<QString> failure;
    // The loop ends alike at the sound's end and on an error; only readFailure tells them apart.
    if (const base::Status stopped = source.readFailure(); !stopped)
        failure = file_names::fromBytes(stopped.failure().reason);
    source.PCMSeek(0);
    return failure;
}

} // namespace cli
