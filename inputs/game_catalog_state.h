#pragma once

// What a game catalog shares with its loader and its workers, which may outlive it (inside
// inputs/ only).

#include "inputs/compressed_table.h"
#include "inputs/game_catalog.h"
#include "inputs/search_index.h"

#include <atomic>
#include <map>
#include <mutex>

class BIFFData;
class TLKData;

namespace inputs {

// The backup folder's records, one per replaced sound: NAME.kept holds the loose file the
// replacement took the place of, NAME.none says there was none. Each is written before the
// replacement: a NAME.kept that still holds what the override folder does tells of one that
// did not happen. OVERRIDE.made says that a replacement made the override folder.
inline constexpr char kKeptExtension[] = "kept";
inline constexpr char kNoneExtension[] = "none";
inline constexpr char kMadeOverrideRecord[] = "override.made";

// An entry's text that is not there (yet).
inline constexpr uint32_t kNoText = UINT32_MAX;

struct GameCatalog::State {
    static constexpr uint16_t kNoArchive = UINT16_MAX;

    // An entry as the catalog keeps it, small: hundreds of thousands of them stay in memory. Its
    // name lies in names, its text in texts, its loose file in looseFiles.
    struct Item {
        uint32_t name = 0;       // where its name begins in names
        uint32_t text = kNoText; // in textSpans, once the string table is read
        uint32_t archivedSize = 0;
        uint16_t archive = kNoArchive; // an index holds at most 4096 archives
        uint16_t fileIndex = 0;        // 14 bits
        uint16_t nameLength = 0;       // eight bytes in the index, a file name's stem at most
        Source source : 2 = Source::Archive;
        bool archivedSizeKnown : 1 = false;
        bool notInArchive : 1 = false; // its archive's table lists no sound of its file index
        bool replaced : 1 = false;
    };
    // The override's or the playlist's file of an entry.
    struct LooseFile {
        uint32_t item = 0;
        std::string path;
        uint64_t size = 0;
    };

    State(std::string folder, std::string keyPath);

    // Under mutex: entry i as the catalog hands it out.
    Entry entryOf(size_t i) const;
    std::string_view nameOf(size_t i) const;
    // Under mutex: the loose file of entry i, if it has one; setting one replaces it.
    const LooseFile *looseOf(size_t i) const;
    void setLoose(size_t i, std::string path, uint64_t size);
    void dropLoose(size_t i);

    // The loader's steps: the index and the folders, the string table, each archive's table.
    void load();
    // Under mutex: the search forms of the names and, once they are read, the texts.
    std::unique_ptr<SearchIndex> searchForms() const;
    void notify();

    size_t archiveCount() const;
    // The records of the backup folder by the names of their sounds, lower-cased.
    std::map<std::string, std::string> replacementRecords() const;
    // A plain or block-compressed archive's table, read alone: the sizes of its sounds, or why
    // it cannot be read.
    void readTable(size_t i);
    // After the loader, each archive of one stream not read yet: its sizes, from one pass over
    // its stream up to the table; until the catalog closes.
    void readStreamTables();
    // The whole archive, read and inflated once while anything holds it.
    base::Result<std::shared_ptr<BIFFData>> openArchive(size_t i);
    base::Result<base::Bytes> soundBytes(size_t i);
    // The archived resource's bytes, whatever the game reads.
    base::Result<base::Bytes> archivedBytes(const Entry &entry);

    // Under mutex: what reading archive i found.
    void markArchive(size_t i, const base::Failure &failure);
    // Final sizes are what a read of the whole archive lists too: its entries are not looked at
    // again.
    void setSizes(size_t i, const ArchiveSizes &sizes, bool final);

    base::Status replace(size_t i, const std::string &soundFile, const ReplaceOptions &options);
    base::Status restore(size_t i);

    const std::string folder;
    const std::string keyPath;

    mutable std::mutex mutex; // guards everything below but the observer
    std::vector<Archive> archives;
    // The rows, their names one after another and their loose files by entry: set once by the
    // loader's first step; then only the entries' sources, sizes and marks change.
    std::vector<Item> items;
    std::string names;
    std::vector<LooseFile> looseFiles;
    // The entries of each archive, until its final sizes are known.
    std::vector<std::vector<uint32_t>> itemsOfArchive;
    // The bytes of the string table that the entries' texts lie in, each once, and where each
    // distinct text lies in them. The table itself is not kept.
    std::string texts;
    std::vector<SearchIndex::Span> textSpans;
    // The search forms of every name and text, folded by the loader once they are all there, for
    // the table's thread to take.
    std::unique_ptr<SearchIndex> forms;
    std::optional<base::Failure> indexFailure;
    bool textsFinal = false; // the names and texts are all there
    size_t steps = 0;
    size_t stepsDone = 0;
    uint64_t generation = 0;     // anything changed
    uint64_t textGeneration = 0; // the names or the texts changed
    std::vector<std::weak_ptr<BIFFData>> open;
    std::vector<std::unique_ptr<std::mutex>> opening; // one read of an archive at a time

    // A lock of its own, so that the observer may ask the catalog what has come.
    std::mutex observerMutex;
    Observer changed;

    std::promise<void> ended;
    std::atomic<bool> closed{false}; // the catalog is gone: what runs on stops
};

} // namespace inputs
