#pragma once

// What a sound holds, and whether it decodes to its end: the facts both programs show of a sound
// file or an archive entry.

#include "base/bytes.h"
#include "base/result.h"

#include <cstdint>
#include <optional>
#include <string>

namespace inputs {

enum class SoundKind { ACM, WAVC, Vorbis };

// The ACM header, for ACM and WAVC streams.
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
    std::optional<ACMHeaderFacts> acm;

    // The length from the frames, by one rule whatever the kind.
    double seconds() const { return rate ? static_cast<double>(frames) / rate : 0.0; }
    // The same in whole milliseconds, rounded to the nearest (a half up).
    uint64_t milliseconds() const;
};

struct ProbedSound {
    SoundFacts facts;
    // With a check: success when the sound decodes to its end, else the failure that stopped it
    // (the decoder's, with the frame, or where the stream ends short).
    std::optional<base::Status> decoded;
};

// The facts of the sound file at path, or of a sound in memory; with check, also decodes it to
// its end. Fails when no decoder takes the input, with the decoders' or the system's reason.
base::Result<ProbedSound> probeSound(const std::string &path, bool check);
base::Result<ProbedSound> probeSound(base::Bytes bytes, bool check);

} // namespace inputs
