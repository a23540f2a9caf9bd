#pragma once

// A whole game as the game window and `skaldwick-cli game` show it: every sound resource its KEY
// index lists across its archives, named, sized and subtitled from its string table (the
// localized one first, under the language rule); the loose sound files of its override folder,
// which the game reads before its archives, so that one hides the archived resource of its name;
// and the MUS playlists of its music folder. A table model sits on it as on the archive catalog:
// rowCount(), entryOfRow() and entry() give the cells, setSearchText() and update() the rows that
// change, and the observer tells, on the loader's or a worker's thread, when there is more to
// show.
//
// Opening finds the KEY index and nothing more. The loader parses the index and the table, reads
// the two folders and then the file table of each plain archive, which gives the sizes and says
// which archives are missing or damaged; the rest of an archive is read, and a compressed one
// inflated, only when one of its sounds is asked for, once, and kept while any of its sounds is
// held. Replacing a sound writes only the override folder and Skaldwick's own backup folder:
// never the archives or the index.
//
// The table side (rows, search, update) belongs to one thread, the one that opened the catalog;
// entries, archives, texts and sounds may be asked for from any thread.

#include "base/bytes.h"
#include "base/result.h"
#include "inputs/row_changes.h"
#include "inputs/searched_rows.h"

#include <cstdint>
#include <functional>
#include <future>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace inputs {

class GameCatalog {
public:
    // path: the game folder, or its KEY file. Fails when there is no KEY index there.
    using Opened = base::Result<std::unique_ptr<GameCatalog>>;
    static Opened open(const std::string &path);

    // A loader or worker still running finishes on its own and calls the observer no more.
    ~GameCatalog();
    GameCatalog(const GameCatalog &) = delete;
    GameCatalog &operator=(const GameCatalog &) = delete;

    const std::string &folder() const { return _folder; }
    const std::string &keyPath() const { return _keyPath; }

    // Reads the game on a thread of its own, once; calls changed there after each step (the
    // index with the folders, the string table, each archive's table) and at the end.
    using Observer = std::function<void()>;
    void startLoading(Observer changed = {});
    // The same on the calling thread, to the end.
    void load();
    // Ready once the loader has ended; invalid before it starts.
    std::shared_future<void> loaderEnded() const { return _loaderEnded; }
    // The loader's steps done, 0.0 to 1.0.
    double progress() const;
    // Why the KEY index could not be read, if it could not.
    std::optional<base::Failure> indexFailure() const;
    // Reads every archive whose table the loader could not read alone (a compressed one), one at
    // a time on the calling thread: its sounds' sizes, and whether it reads.
    void readEveryArchive();

    enum class ArchiveState {
        Unread,   // its table is not read yet (a compressed archive, until one of its sounds is)
        Readable, // read, or its table read
        Missing,  // not where the index puts it
        Damaged,  // there, but it cannot be read
    };
    struct Archive {
        std::string name; // below the game folder, as on disk (as the index has it when missing)
        std::string path;
        ArchiveState state = ArchiveState::Unread;
        std::optional<base::Failure> failure; // why it is missing or damaged
    };
    std::vector<Archive> archives() const;

    // Where the game reads a sound from.
    enum class Source : uint8_t {
        Archive,  // the archive entry the index names
        Override, // the loose file in the override folder, which hides any archived one
        Music,    // a MUS playlist of the music folder
    };
    struct Entry {
        std::string name;
        Source source = Source::Archive;
        // The archive that holds a resource of this name (for an override, the one it hides).
        std::optional<size_t> archive;
        uint32_t fileIndex = 0;
        std::string file; // the loose file: an override's or a playlist's
        // Bytes of what the game reads, and of the archived resource, once known.
        std::optional<uint64_t> size;
        std::optional<uint64_t> archivedSize;
        // The loose file is one Skaldwick wrote; "restore" puts the original back.
        bool replaced = false;
        // What keeps the archived resource from being read (its archive missing or damaged, no
        // such entry in it).
        std::optional<base::Failure> archivedFailure;

        // An archived resource lies under the override.
        bool hidesArchived() const { return source == Source::Override && archive.has_value(); }
        // Why what the game reads cannot be read, if it cannot.
        const std::optional<base::Failure> &failure() const {
            static const std::optional<base::Failure> none;
            return source == Source::Archive ? archivedFailure : none;
        }
    };
    size_t size() const;
    Entry entry(size_t i) const;
    // The text of the string table for the entry's name, once the table is read.
    std::optional<std::string> text(size_t i) const;
    // The entry named exactly so, else the first named so regardless of letter case.
    std::optional<size_t> findName(std::string_view name) const;

    // The rows: every entry, or those whose name or text the search text matches.
    std::vector<RowChange> setSearchText(std::string_view text);
    // The search again over what has come since (entries, texts); how the rows changed.
    std::vector<RowChange> update();
    const std::string &searchText() const { return _rows.text(); }
    size_t rowCount() const { return _rows.rowCount(); }
    size_t entryOfRow(size_t row) const { return _rows.entryOfRow(row); }
    std::optional<size_t> rowOfEntry(size_t entry) const { return _rows.rowOfEntry(entry); }

    // The bytes the game reads for a sound: its loose file, or its entry, its archive read (and
    // inflated) now on the calling thread unless it is open already. An archive stays open while
    // any bytes of it are held.
    base::Result<base::Bytes> soundBytes(size_t i);
    // soundBytes on a thread of the catalog's; done is called there.
    void fetchSound(size_t i, std::function<void(base::Result<base::Bytes>)> done);

    struct ReplaceOptions {
        uint32_t bitrate = 0; // kbit/s; 0: the encoder's default
        bool lossless = false;
        // The stream's rate and channels: the original's unless given (the sound file's when the
        // original cannot be read).
        std::optional<uint32_t> rate;
        std::optional<uint32_t> channels;
    };
    // Encodes the sound file (any the encoder reads) as the game expects the resource, a WAVC
    // stream, into the override folder under the resource's name. A loose file it would replace
    // is kept first in Skaldwick's backup folder. Every file is written through a temporary one
    // and a rename; on failure the game's folder is left as it was.
    base::Status replace(size_t i, const std::string &soundFile, const ReplaceOptions &options);
    // Takes a replacement away again: the loose file it replaced comes back, or the archived
    // sound is heard again.
    base::Status restore(size_t i);

private:
    struct State;
    struct Loader;

    GameCatalog(std::string folder, std::string keyPath);

    std::string _folder;
    std::string _keyPath;
    std::shared_ptr<State> _state;
    std::shared_future<void> _loaderEnded;
    bool _loaderStarted = false;

    SearchedRows _rows;
    uint64_t _searchedGeneration = 0; // the names and texts the search forms were folded from
};

} // namespace inputs
