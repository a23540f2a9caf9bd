#pragma once

// What a game catalog shares with its loader and its workers, which may outlive it (inside
// inputs/ only).

#include "inputs/game_catalog.h"

#include <atomic>
#include <map>
#include <mutex>
#include <set>

class BIFFData;
class TLKData;

namespace inputs {

// The backup folder's records, one per replaced sound: NAME.kept holds the loose file the
// replacement took the place of, NAME.none says there was none.
inline constexpr char kKeptExtension[] = "kept";
inline constexpr char kNoneExtension[] = "none";

struct GameCatalog::State {
    // An entry as the catalog keeps it, small: sixty thousand of them stay in memory.
    struct Item {
        static constexpr uint32_t kNone = UINT32_MAX;
        std::string name;
        uint32_t archive = kNone;
        uint32_t fileIndex = 0;
        uint32_t loose = kNone; // in looseFiles: the override's or the playlist's file
        uint32_t archivedSize = 0;
        Source source = Source::Archive;
        bool archivedSizeKnown = false;
        bool notInArchive = false; // its archive's table holds no sound of its file index
        bool replaced = false;
    };
    struct LooseFile {
        std::string path;
        uint64_t size = 0;
    };

    State(std::string folder, std::string keyPath);

    // Under mutex: entry i as the catalog hands it out.
    Entry entryOf(size_t i) const;

    // The loader's steps: the index and the folders, the string table, each archive's table.
    void load();
    // The search forms of the names and, through table, the texts.
    static void fold(SearchIndex &forms, const std::vector<std::string> &names,
                     const std::shared_ptr<TLKData> &table);
    void notify();

    size_t archiveCount() const;
    // The names of the sounds the backup folder holds records of, lower-cased.
    std::set<std::string> replacedNames() const;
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
    void setSizes(size_t i, const std::map<uint32_t, uint32_t> &sizes);

    base::Status replace(size_t i, const std::string &soundFile, const ReplaceOptions &options);
    base::Status restore(size_t i);

    const std::string folder;
    const std::string keyPath;

    mutable std::mutex mutex; // guards everything below but the observer
    std::vector<Archive> archives;
    std::vector<Item> items;
    std::vector<std::vector<uint32_t>> itemsOfArchive;
    std::vector<LooseFile> looseFiles;
    std::shared_ptr<TLKData> tlk;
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
