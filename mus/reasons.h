#pragma once

// The reasons a MUS playlist's script run gives, as phrases of the string tables (base/text.h).
// The script's own words stay its own.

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
};

consteval const base::Phrase &reason(std::string_view key) {
    return base::phrase(kReasons, key);
}

} // namespace mus
