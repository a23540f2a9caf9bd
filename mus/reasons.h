#pragma once

// The reasons a MUS playlist's script run gives, as phrases of the string tables (base/text.h):
// the script says what is wrong with a playlist by a key and what it is about, and these word it.

#include "base/text.h"

#include <string_view>

namespace mus {

inline constexpr base::Phrase kReasons[] = {
    {"__MUS_NO_PROPERTY_LIST__", "the playlist script printed no property list"},
    {"__MUS_NO_FILES__", "the playlist script gave no list of files"},
    // The script's name, then the folder it is missing from.
    {"__MUS_SCRIPT_MISSING__", "the playlist script %@ is missing from %@"},
    // The script's path, then why it did not start.
    {"__MUS_SCRIPT_CANNOT_RUN__", "the playlist script %@ cannot run: %@"},
    {"__MUS_SCRIPT_UNFINISHED__", "the playlist script did not finish"},
    // What the script finds wrong with a MUS file: the line at fault, what that line reads, the
    // largest size a playlist may have.
    {"__MUS_EMPTY__", "the file is empty; its first line should give the playlist's name"},
    {"__MUS_ONLY_COMMENTS__",
     "the file holds only comments; its first line should give the playlist's name"},
    {"__MUS_NO_COUNT__", "the file ends after the playlist's name on line %@; the next line should "
                         "give the number of entries"},
    {"__MUS_BAD_COUNT__", "line %@ should give the number of entries, but reads “%@”"},
    {"__MUS_COUNT_ON_LINE__", "line %@ should give the number of entries"},
    {"__MUS_NAME_CONTROL__", "line %@ names the playlist with control characters"},
    {"__MUS_SOUND_CONTROL__", "line %@ names a sound with control characters"},
    {"__MUS_TOO_LARGE__", "the file is larger than a playlist can be (%@ MiB)"},
};

consteval const base::Phrase &reason(std::string_view key) {
    return base::phrase(kReasons, key);
}

} // namespace mus
