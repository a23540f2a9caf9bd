#pragma once

// The reasons the input layer gives, as phrases of the string tables (base/text.h).

#include "base/text.h"

#include <string_view>

namespace inputs {

inline constexpr base::Phrase kReasons[] = {
    {"__ARCHIVE_NO_SOUNDS__", "the archive holds no sounds"},
    // An archive's entry chosen by its position (the position, then how many there are) or name.
    {"__NO_ENTRY_AT__", "no entry %@; the archive lists %@ sounds"},
    {"__NO_SOUND_NAMED__", "no sound named %@"},
};

consteval const base::Phrase &reason(std::string_view key) {
    return base::phrase(kReasons, key);
}

} // namespace inputs
