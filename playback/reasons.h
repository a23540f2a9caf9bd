#pragma once

// The reasons playback gives, as phrases of the string tables (base/text.h).

#include "base/text.h"

#include <string_view>

namespace playback {

inline constexpr base::Phrase kReasons[] = {
    // A file written through a temporary one beside it: the file's path, then the system's reason.
    {"__CANNOT_WRITE__", "Can't write \"%@\": %@"},
    {"__CANNOT_CREATE__", "Can't create \"%@\": %@"},
    {"__CANNOT_COMPLETE__", "Can't complete \"%@\": %@"},
    {"__CANNOT_REPLACE__", "Can't replace \"%@\": %@"},
    // A sound file read whole, to be encoded.
    {"__SOUND_NOT_READ_TO_END__", "the file could not be read to its end: %@"},
};

consteval const base::Phrase &reason(std::string_view key) {
    return base::phrase(kReasons, key);
}

} // namespace playback
