#pragma once

// One game archive as the archive window and `biff list` show it: its sound entries in file-table
// order, each named from the game's KEY index and subtitled from its string table, and the rows a
// search text leaves. A table model sits on it directly: rowCount(), entryOfRow() and the fields
// of an entry give the cells, setSearchText() gives the rows that change, and the loader's
// observer tells when more names and texts have come (on the loader thread: a window turns it
// into a queued signal).
//
// The archive is read when the catalog opens. The index and the string table are looked up and
// parsed by the loader, never before: on a thread of its own (startLoading) or on the caller's
// (load). Everything but the observer runs on one thread, the one that opened the catalog.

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

class BIFFData;

namespace inputs {

class ArchiveCatalog {
public:
    // The archive at path (its bytes when given, else read from the file). Fails about the path
    // with the system's reason, or with "the archive holds no sounds" and, as its cause, what the
    // reader found wrong when it found anything (not an archive, a block that does not inflate).
    using Opened = base::Result<std::unique_ptr<ArchiveCatalog>>;
    static Opened open(const std::string &path);
    static Opened open(const std::string &path, base::Bytes bytes);

    // A loader still running finishes its parse on its own and calls the observer no more.
    ~ArchiveCatalog();
    ArchiveCatalog(const ArchiveCatalog &) = delete;
    ArchiveCatalog &operator=(const ArchiveCatalog &) = delete;

    // The path as given.
    const std::string &path() const { return _path; }

    // Looks up and parses the game's KEY index, then its string table, on a thread of its own,
    // once; calls changed on that thread after each step and once more when it ends.
    using Observer = std::function<void()>;
    void startLoading(Observer changed = {});
    // The same on the calling thread, to the end.
    void load();
    // Ready once the loader has ended; invalid before it starts.
    std::shared_future<void> loaderEnded() const { return _loaderEnded; }
    // The parses' progress, 0.0 to 1.0: an index or table the game lacks counts as parsed; one
    // that cannot be read stays at 0.0.
    double progress() const;

    // What every loader started from now on calls before each parse, on its thread: a test holds
    // the loader there. Each loader keeps the one set when it started.
    enum class LoadStep { Index, Strings };
    static void setLoaderStep(std::function<void(LoadStep)> step);

    // The sound entries, by position from 0.
    struct Entry {
        uint32_t locator = 0;
        uint32_t offset = 0; // where its bytes lie in the (inflated) archive
        uint32_t length = 0;
        // The number the KEY index names it by: the locator's low 14 bits.
        uint32_t fileIndex() const { return locator & 0x3fff; }
    };
    size_t size() const;
    Entry entry(size_t i) const;
    // As far as the loader has come: the name the index gives it, and the text the string table
    // gives that name.
    std::optional<std::string> name(size_t i) const;
    std::optional<std::string> text(size_t i) const;
    // The text the window shows for a selected entry: "" when it has no name or the table no text
    // for its name; none while that text is not parsed yet (or cannot be decoded).
    std::optional<std::string> selectedText(size_t i) const;
    // The entry's bytes, shared with the archive (nothing is copied).
    base::Bytes bytes(size_t i) const;
    // The entry named exactly so, else the first named so regardless of letter case.
    std::optional<size_t> findName(std::string_view name) const;

    // The rows: every entry, or those the search text matches. Setting the text (the same one
    // again too, while names and texts are still coming) searches and hands back how the rows
    // changed.
    std::vector<RowChange> setSearchText(std::string_view text);
    const std::string &searchText() const { return _rows.text(); }
    size_t rowCount() const { return _rows.rowCount(); }
    size_t entryOfRow(size_t row) const { return _rows.entryOfRow(row); }
    std::optional<size_t> rowOfEntry(size_t entry) const { return _rows.rowOfEntry(entry); }

private:
    struct Loader;
    struct Sources;

    ArchiveCatalog(std::string path, std::string absolutePath, std::unique_ptr<BIFFData> data);
    // The loader's work, holding what it parses and nothing of the catalog.
    static void runLoader(const std::shared_ptr<Loader> &loader, const std::string &archivePath,
                          const std::vector<uint32_t> &fileIndices,
                          const std::function<void(LoadStep)> &beforeParse);
    Sources sources() const;
    // The entries' file indices, in their order.
    std::vector<uint32_t> fileIndices() const;
    // Folds every entry's name and text again while they may still change.
    void refreshSearchForms();

    std::string _path;
    std::string _archivePath; // absolute, as the index and the table are asked
    std::unique_ptr<BIFFData> _data;
    std::shared_ptr<Loader> _loader;
    std::shared_future<void> _loaderEnded;

    SearchedRows _rows;
    bool _searchSettled = false; // folded after both parses ended: final
};

} // namespace inputs
