#pragma once

// A MUS playlist as the playlist script "mus.py" prints it, in an XML property list: "files", the
// sound files in playing order (required), "epilogues", one ending per file (may be absent), and
// "loop", the entry where play resumes when looping (a number or a string of decimal digits;
// anything else counts as 0). A path is a string, or data holding the bytes of a name that is not
// UTF-8; the paths here are those bytes.

#include "base/result.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace mus {

struct Playlist {
    // None when "files" is missing, no array, or holds something other than paths; nothing
    // else is read then.
    std::optional<std::vector<std::string>> files;
    // Empty when the playlist has no endings; else one per entry of the array, "" where it names
    // no sound (an entry that is no path names none).
    std::vector<std::string> epilogues;
    int64_t loop = 0;
    // False when "epilogues" is there but is no array of paths.
    bool epiloguesWellFormed = true;
    // What the script found wrong with the playlist, worded, when instead of "files" it said so
    // under "refusal" (with "line", "text", "errno" or "limit": what it is about).
    std::optional<base::Text> refusal;
};

// What the script printed; fails when it is no property-list dictionary.
base::Result<Playlist> readPlaylist(std::string_view output);

// The outcome of one run of the script, worded once for every program: the playlist when what
// it printed lists the files (its exit status is not examined), else why not, about musPath: the
// refusal it printed, else the last line it said on its standard error, which tells what is wrong
// with the playlist, else what is wrong with its output.
base::Result<Playlist> playlistFromScriptOutput(std::string_view output, std::string_view errorText,
                                                const std::string &musPath);

// Runs the script "mus.py" among the resources on the playlist's full path and takes its outcome
// as playlistFromScriptOutput does; a script that cannot run is refused too, saying why.
base::Result<Playlist> resolvePlaylist(const std::string &musPath);

} // namespace mus
