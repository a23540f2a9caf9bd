/*
 * Builds a PlaybackInput along one of three paths: an archive entry's bytes, a playlist's files
 * and endings, or a single file handed over as a playlist of one. Each path fills in what it knows
 * of the input and ends in withRenderer, which adds the renderer or turns the whole result into
 * its failure.
 */
#include "inputs/playback_input.h"

#include "inputs/archive_catalog.h"
#include "inputs/playlist.h"
#include "inputs/reasons.h"
#include "playback/reasons.h"
#include "sources/open.h"

namespace inputs {
namespace {

// When the renderer failed, its reason is all that goes back; the input is dropped along with its
// list of files left out.
base::Result<PlaybackInput> withRenderer(PlaybackInput input, ACMRenderer::Made renderer) {
    if (!renderer) return renderer.failure();
    input.renderer = std::move(renderer).value();
    return input;
}

base::Result<PlaybackInput> openPlaylistInput(const std::string &path) {
    base::Result<Playlist> opened = openPlaylist(path);
    if (!opened) return opened.failure();
    const Playlist &playlist = *opened;
    PlaybackInput input;
    input.hasEndings = playlist.hasEndings();
    // The renderer leaves out what does not open and pairs endings with files by position; it
    // is said here, where the reason is known.
    for (size_t i = 0; i < playlist.files.size(); ++i) {
        const std::string &file = playlist.files[i];
        // Opened only to learn whether it can be; the source is dropped again at the end of the
        // if, and the renderer is given the whole list of files further down.
        if (sources::Opened source = sources::open(file); !source) {
            input.leftOut.push_back({source.failure(), std::nullopt});
            continue;
        }
        ++input.entries;
        if (const std::string ending = playlist.ending(i); !ending.empty()) {
            // A failing ending costs its entry nothing else: the entry is already counted, and the
            // failure is noted with the entry's file.
            if (sources::Opened source = sources::open(ending); !source)
                input.leftOut.push_back({source.failure(), file});
        }
    }
    // Settled before a renderer is built, and an empty list is told apart from one whose files all
    // failed.
    if (input.entries == 0)
        return base::Failure(playlist.files.empty() ? playback::reason("__PLAYLIST_EMPTY__")
                                                    : playback::reason("__PLAYLIST_NONE_OPEN__"),
                             path);
    std::optional<std::vector<std::string>> epilogues;
    if (!playlist.epilogues.empty()) epilogues = playlist.epilogues;
    ACMRenderer::Made renderer =
        ACMRenderer::initWithPlaylist(playlist.files, std::move(epilogues));
    // Zero or less leaves the renderer's loop index alone, which also keeps a negative value from
    // becoming a huge one in the cast.
    if (renderer && playlist.loop > 0) renderer->setLoopIndex(static_cast<uint64_t>(playlist.loop));
    return withRenderer(std::move(input), std::move(renderer));
}

base::Result<PlaybackInput> openEntryInput(const std::string &path, const EntryChoice &choice) {
    base::Result<ArchiveEntry> entry = openArchiveEntry(path, choice);
    if (!entry) return entry.failure();
    PlaybackInput input;
    input.entries = 1;
    // Has to come before the next line, which moves the entry and its bytes away.
    ACMRenderer::Made renderer = ACMRenderer::initWithData(entry->bytes);
    input.entry = std::move(*entry);
    return withRenderer(std::move(input), std::move(renderer));
}

} // namespace

base::Result<ArchiveEntry> openArchiveEntry(const std::string &path, const EntryChoice &choice) {
    ArchiveCatalog::Opened catalog = ArchiveCatalog::open(path);
    if (!catalog) return catalog.failure();
    catalog->load();
    size_t i = 0;
    if (choice.position) {
        // Positions count from 1, so with 5 entries 1 to 5 pass and become 0 to 4. Zero is refused
        // by itself because the subtraction below would wrap around. A position wins over a name
        // when both are given.
        if (*choice.position == 0 || *choice.position > catalog->size())
            return base::Failure(
                base::Text(reason("__NO_ENTRY_AT__"),
                           {std::to_string(*choice.position), std::to_string(catalog->size())}),
                path);
        i = *choice.position - 1;
    } else {
        const std::optional<size_t> found = catalog->findName(choice.name.value_or(std::string()));
        if (!found)
            return base::Failure(
                base::Text(reason("__NO_SOUND_NAMED__"), {choice.name.value_or("")}), path);
        i = *found;
    }
    return ArchiveEntry{i + 1, catalog->entry(i).fileIndex(), catalog->name(i), catalog->bytes(i)};
}

base::Result<PlaybackInput> openPlayback(const std::string &path, InputKind kind,
                                         const EntryChoice &choice) {
    // A choice comes first, and kind is then not looked at.
    if (choice.given()) return openEntryInput(path, choice);
    if (kind == InputKind::Playlist) return openPlaylistInput(path);
    PlaybackInput input;
    input.entries = 1;
    return withRenderer(std::move(input), ACMRenderer::initWithPlaylist({path}));
}

} // namespace inputs
