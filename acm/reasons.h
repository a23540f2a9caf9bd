#pragma once

// The reasons the ACM format gives, as phrases of the string tables (base/text.h).

#include "base/text.h"

#include <string_view>

namespace acm {

inline constexpr base::Phrase kReasons[] = {
    // What an ACM stream cannot hold.
    {"__ACM_CHANNELS__", "an ACM stream holds one or two channels, and this sound has %@"},
    {"__ACM_RATE__", "an ACM stream's rate is 4096 to 65535 Hz, and this sound's is %@ Hz"},
    {"__ACM_EMPTY_SOUND__", "the sound has no frames, and an ACM stream cannot be empty"},
    {"__ACM_PARTIAL_FRAMES__", "the samples do not make whole frames"},
    {"__SOUND_TOO_LONG_FOR_ACM__", "the sound is too long for an ACM stream, which counts at "
                                   "most 4294967295 samples over all its channels"},
    {"__ACM_TRANSFORM_DEPTH__", "the transform depth is 0 to 15"},
};

consteval const base::Phrase &reason(std::string_view key) {
    return base::phrase(kReasons, key);
}

} // namespace acm
