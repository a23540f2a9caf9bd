/*
 * Turns a MUS playlist into files, endings and a loop entry, after a check that the path can be
 * read.
 */
#include "inputs/playlist.h"

#include "base/files.h"
#include "mus/playlist.h"

#include <algorithm>

namespace inputs {

std::string Playlist::ending(size_t i) const {
    // The list of endings may be shorter than the files: with 3 files and 2 endings, ending(2) is
    // the empty string.
    if (i >= epilogues.size() || epilogues[i].empty()) return {};
    return base::expandTilde(epilogues[i]);
}

bool Playlist::hasEndings() const {
    return std::any_of(epilogues.begin(), epilogues.end(),
                       [](const std::string &ending) { return !ending.empty(); });
}

base::Result<Playlist> openPlaylist(const std::string &path) {
    if (base::Status readable = base::checkReadableFile(path); !readable)
        return base::Failure(readable.failure().text, path);
    base::Result<mus::Playlist> resolved = mus::resolvePlaylist(path);
    if (!resolved) return resolved.failure();
    return Playlist{std::move(*resolved->files), std::move(resolved->epilogues), resolved->loop};
}

} // namespace inputs
