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
    // An encode whose two reads of the sound differ.
    {"__ACM_SOUND_CHANGED__",
     "the sound changed while it was encoded: it gave %@ samples the first time and %@ the second"},
    // What the encoder says of a bit rate it did not meet: the rate reached, the one asked.
    {"__ACM_RATE_FINEST__", "reached %@ kbit/s of the %@ asked: even the finest steps the format "
                            "allows at this depth take no more"},
    {"__ACM_RATE_COARSEST__", "reached %@ kbit/s of the %@ asked: even the coarsest step the "
                              "format allows takes that much"},
    {"__ACM_RATE_MISSED__", "reached %@ kbit/s of the %@ asked"},
};

consteval const base::Phrase &reason(std::string_view key) {
    return base::phrase(kReasons, key);
}

} // namespace acm
