#pragma once

// The reasons bundle gives, as phrases of the string tables (base/text.h).

#include "base/text.h"

#include <string_view>

namespace bundle {

inline constexpr base::Phrase kReasons[] = {
    {"__PLIST_UNREADABLE__", "the file is no XML property list"},
    {"__PLIST_NOT_A_DICTIONARY__", "the property list holds no dictionary at its root"},
};

consteval const base::Phrase &reason(std::string_view key) {
    return base::phrase(kReasons, key);
}

} // namespace bundle
