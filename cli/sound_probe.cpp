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
constexpr KindText kKindTexts[] = {{"acm", "ACM"}, {"wavc", "WAVC"}, {"vorbis", "Ogg Vorbis"}};

} // namespace

QString kindKey(SoundKind kind) {
    return kKindTexts[static_cast<size_t>(kind)].key;
}

QString kindName(SoundKind kind) {
    return kKindTexts[static_cast<size_t>(kind)].name;
}

SoundFacts factsOf(const ACMData &source) {
    SoundFacts facts;
    facts.rate = source.rate();
    facts.channels = source.channels();
    facts.frames = source.PCMTotal();
    facts.seconds = source.timeTotal();
    ACMStream *stream = source.acmStream();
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

std::optional<QString> decodeFailure(ACMData &source) {
    source.PCMSeek(0);
    std::vector<uint8_t> scratch(1u << 16);
    while (source.bufferSamples(scratch.data(), static_cast<uint32_t>(scratch.size()), false) > 0) {
    }
    std::optional<QString> failure;
    if (const std::optional<base::Failure> stopped = source.readFailure())
        failure = file_names::fromBytes(stopped->reason);
    source.PCMSeek(0);
    return failure;
}

} // namespace cli
