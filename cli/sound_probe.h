#pragma once

// What a sound file is and whether it plays to its end: the facts `info` shows, and what
// `info --check` finds decoding it.

#include <QString>

#include <cstdint>
#include <optional>

class SoundSource;

namespace cli {

enum class SoundKind { ACM, WAVC, Vorbis };

// "acm", "wavc", "vorbis".
QString kindKey(SoundKind kind);
// "ACM", "WAVC", "Ogg Vorbis".
QString kindName(SoundKind kind);

struct ACMHeaderFacts {
    uint32_t headerChannels = 0;
    uint32_t colShift = 0;
    uint32_t colCount = 0;
    uint32_t rowCount = 0;
    uint32_t valueTotal = 0;
    uint32_t bitrate = 0; // bits per second
};

struct SoundFacts {
    SoundKind kind = SoundKind::ACM;
    uint32_t rate = 0;
    uint32_t channels = 0;
    uint64_t frames = 0;
    double seconds = 0;
    std::optional<ACMHeaderFacts> acm; // ACM and WAVC only
};

SoundFacts factsOf(const SoundSource &source);

// Decodes the source from its start to its end and says what stopped it early, if anything:
// the decoder's error text, or where the stream ends. Leaves the source at frame 0.
std::optional<QString> decodeFailure(SoundSource &source);

} // namespace cli
