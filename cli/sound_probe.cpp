#include "cli/sound_probe.h"

#include "acm/acm.h"
#include "sources/acm_data.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <sys/stat.h>
#include <vector>

namespace cli {

namespace {

QString decoderReason(int code) {
    // Neither decoder took it: the ACM decoder's "Not an ACM file" would hide the Vorbis try.
    if (code == ACM_ERR_NOT_ACM) return "not an ACM stream or an Ogg Vorbis file";
    return QString::fromUtf8(acm_strerror(code));
}

QString endsEarly(uint64_t at, uint64_t total) {
    return QString("the stream ends at frame %1 of %2").arg(at).arg(total);
}

} // namespace

QString kindKey(SoundKind kind) {
    switch (kind) {
    case SoundKind::ACM:
        return "acm";
    case SoundKind::WAVC:
        return "wavc";
    case SoundKind::Vorbis:
        return "vorbis";
    }
    return {};
}

QString kindName(SoundKind kind) {
    switch (kind) {
    case SoundKind::ACM:
        return "ACM";
    case SoundKind::WAVC:
        return "WAVC";
    case SoundKind::Vorbis:
        return "Ogg Vorbis";
    }
    return {};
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
    facts.kind = stream->is_wavc ? SoundKind::WAVC : SoundKind::ACM;
    const ACMStreamInfo *info = acm_info(stream);
    facts.acm = ACMHeaderFacts{info->header_channels, info->col_shift,     info->col_count,
                               info->row_count,       stream->value_total, acm_bitrate(stream)};
    return facts;
}

QString openFailure(const QString &path) {
    const QByteArray name = path.toUtf8();
    struct stat st {};
    if (::stat(name.constData(), &st) != 0) return QString::fromUtf8(std::strerror(errno));
    if (S_ISDIR(st.st_mode)) return QString::fromUtf8(std::strerror(EISDIR));
    FILE *file = std::fopen(name.constData(), "rb");
    if (!file) return QString::fromUtf8(std::strerror(errno));
    std::fclose(file);
    ACMStream *stream = nullptr;
    const int code = acm_open_file(&stream, name.constData(), 0);
    if (code == ACM_OK) {
        // It opens now: it changed since the first try.
        acm_close(stream);
        return "the file changed while it was read";
    }
    return decoderReason(code);
}

QString dataFailure(const base::Bytes &bytes) {
    if (!bytes || bytes->empty()) return "the entry is empty";
    // The sources' own memory input decides what opens; only the reason is wanted here.
    return decoderReason(ACM_ERR_NOT_ACM);
}

std::optional<QString> decodeFailure(ACMData &source) {
    source.PCMSeek(0);
    std::optional<QString> failure;
    if (ACMStream *stream = source.acmStream()) {
        // The decoder's code is lost inside bufferSamples, so read through it directly.
        for (;;) {
            const int r = acm_read_loop(stream, nullptr, 1u << 20, 0, 2, 1);
            if (r < 0) {
                failure = QString::fromUtf8(acm_strerror(r));
                break;
            }
            if (r == 0) break;
        }
    } else {
        std::vector<uint8_t> scratch(1u << 16);
        while (source.bufferSamples(scratch.data(), static_cast<uint32_t>(scratch.size()), false) >
               0) {}
    }
    if (!failure && source.PCMTell() < source.PCMTotal())
        failure = endsEarly(source.PCMTell(), source.PCMTotal());
    source.PCMSeek(0);
    return failure;
}

} // namespace cli
