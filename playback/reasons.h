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
    {"__CANNOT_COMPLETE_FILE__", "Can't complete \"%@\""},
    // Exports: the file's path first.
    {"__SOUND_DID_NOT_DECODE__", "A sound did not decode; \"%@\" was not written"},
    {"__CANNOT_ENCODE__", "Can't encode \"%@\": %@"},
    {"__NO_SAMPLES__", "\"%@\" would hold no samples, so it is not written"},
    // The path, the samples' size, the kind of file and what it holds; then a suffix that holds it.
    {"__TOO_LARGE_FOR_FORMAT__", "\"%@\" would hold %@ of samples, more than %@ can (%@)"},
    {"__TOO_LARGE_ALTERNATIVE__",
     "\"%@\" would hold %@ of samples, more than %@ can (%@); a .%@ file can hold it"},
    {"__A_WAV_FILE__", "a WAV file"},
    {"__A_FLAC_FILE__", "a FLAC file"},
    {"__AN_ACM_FILE__", "an ACM file"},
    {"__AN_AIFF_FILE__", "an AIFF file"},
    // Playlists.
    {"__PLAYLIST_EMPTY__", "the playlist has no sounds"},
    {"__PLAYLIST_NONE_OPEN__", "none of the playlist's sounds can be opened"},
    // The audio output: SDL's own message, or the rates.
    {"__AUDIO_NOT_SET_UP__", "the audio system cannot be set up: %@"},
    {"__NO_AUDIO_DEVICE__", "no audio device can be opened: %@"},
    {"__NO_DEVICE_AT_RATE__", "no audio device plays at %@ Hz"},
    {"__AUDIO_DEVICE_CLOSED__", "the audio device is not open"},
    {"__RATES_TOO_FAR_APART__",
     "a sound at %@ Hz cannot join the output at %@ Hz: the rates lie more than %@ times apart"},
    // A sound file read through libsndfile, to be encoded: libsndfile's or its decoder's words,
    // and the frame where a file ends against the length it claims.
    {"__SOUND_NOT_READ_TO_END__", "the file could not be read to its end: %@"},
    {"__SOUND_FILE_REFUSED__", "libsndfile cannot read it: %@"},
    {"__SOUND_FILE_UNKNOWN__", "not a sound file libsndfile can read"},
    {"__SOUND_FILE_ENDS_EARLY__", "the file ends after frame %@ of the %@ it claims"},
    {"__SOUND_FILE_ENDS_EARLY_SAYING__",
     "the file ends after frame %@ of the %@ it claims; its decoder says: %@"},
    // A sound to be encoded, which is read twice.
    {"__SOUND_NOT_REWOUND__", "the sound cannot be read again from its start"},
};

consteval const base::Phrase &reason(std::string_view key) {
    return base::phrase(kReasons, key);
}

} // namespace playback
