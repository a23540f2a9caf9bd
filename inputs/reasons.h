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
    // Games: a folder without an index, an entry the index names that its archive lacks.
    {"__NO_KEY_INDEX__", "no KEY index (a .key file) is there"},
    {"__NO_SOUND_AT_ENTRY__", "the archive holds no sound at entry %@"},
    {"__NO_ARCHIVE_HOLDS__", "no archive holds %@"},
    // A catalog asked for a row it does not have.
    {"__NO_SUCH_ARCHIVE__", "no such archive"},
    {"__NO_SUCH_SOUND__", "no such sound"},
    // Replacing a game's sound: a sound's name, then channel counts.
    {"__PLAYLIST_NOT_REPLACEABLE__", "a playlist is no sound to replace"},
    {"__NAME_NOT_A_FILE_NAME__", "the name %@ cannot be a file's name"},
    {"__SOUND_NOT_REPLACED__", "the sound %@ is not replaced"},
    {"__BACKUP_HOLDS_NOTHING__", "the backup folder holds nothing of %@"},
    {"__CHANNELS_CANNOT_BE_MADE__", "a sound of %@ channels cannot be made one of %@"},
};

consteval const base::Phrase &reason(std::string_view key) {
    return base::phrase(kReasons, key);
}

} // namespace inputs
