#pragma once

// What plays and exports: a sound file, a MUS playlist or one sound entry of a game archive,
// turned into a renderer the way the documents build theirs.

#include "base/bytes.h"
#include "base/result.h"
#include "inputs/input_kind.h"
#include "playback/renderer.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace inputs {

// Which sound entry of an archive: its position (from 1, as the browser's first column counts) or
// the name the game gives it.
struct EntryChoice {
    std::optional<size_t> position;
    std::optional<std::string> name;
    bool given() const { return position || name; }
};

struct ArchiveEntry {
    size_t position = 0; // from 1
    uint32_t fileIndex = 0;
    std::optional<std::string> name;
    base::Bytes bytes;
};

// The chosen entry of the archive at path, named and subtitled as the browser does. Fails about
// the path as the archive catalog does, or when it holds no such entry.
base::Result<ArchiveEntry> openArchiveEntry(const std::string &path, const EntryChoice &choice);

// A file of a playlist that does not open, which the renderer leaves out; or, with endingOf, the
// ending of that file, which then has none.
struct LeftOut {
    base::Failure why;
    std::optional<std::string> endingOf;
};

struct PlaybackInput {
    std::unique_ptr<ACMRenderer> renderer; // loop index set, nothing else changed
    size_t entries = 0;                    // playlist entries that opened
    bool hasEndings = false;               // a playlist with at least one ending listed
    std::optional<ArchiveEntry> entry;     // what was chosen of an archive
    std::vector<LeftOut> leftOut;
};

// With a choice, the entry of the archive at path; else the playlist or sound file that kind says
// path is. Fails when nothing playable remains, with the reason of the file that did not open, or
// why the playlist cannot be read.
base::Result<PlaybackInput> openPlayback(const std::string &path, InputKind kind,
                                         const EntryChoice &choice);

} // namespace inputs
