#pragma once

// A MUS playlist, opened through the playlist script among the resources, with one wording of
// its outcome for both programs.

#include "base/result.h"

#include <cstdint>
#include <string>
#include <vector>

namespace inputs {

struct Playlist {
    std::vector<std::string> files; // in playing order, as the script named them
    // Empty when the playlist has no endings; else one per file at its position, "" for a file
    // without one (there may be fewer than files).
    std::vector<std::string> epilogues;
    int64_t loop = 0; // the entry where play resumes when looping

    // The ending of file i as it opens ("~" is the home folder); "" when it has none.
    std::string ending(size_t i) const;
    bool hasEndings() const;
};

// Fails about the playlist's path: the system's reason when it cannot be read, else what the
// script says is wrong with it ("line 2 should give the number of entries, but reads “x”"), or
// why the script could not say.
base::Result<Playlist> openPlaylist(const std::string &path);

} // namespace inputs
