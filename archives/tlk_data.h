#pragma once

// The game's string table: one text per entry, with the name of the sound it belongs to. Entries
// and texts are read in place from the file's bytes, which stay in memory; the parse adds only an
// index of the sound names.

#include "archives/parse_progress.h"
#include "archives/tlk_string.h"
#include "base/bytes.h"
#include "base/result.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class KEYData;

class TLKData : public ParseProgress {
public:
    // The table that serves the archive at path: a table in the game's localized directory
    // (looked up through key, which may be null), made anew on every call and registered under
    // path; else the registered or newly found "dialog.tlk" of the archive's directory or one
    // above it. Null when there is none. With loading a new table is parsed at once.
    //
    // A later call for the same path replaces the registered localized table; the registry and
    // every caller share ownership, so a replaced table lives on while a document still uses it.
    static std::shared_ptr<TLKData> TLKDataForFile(const std::string &path, bool loading,
                                                   KEYData *key);
    // Drops every registered table (those still held elsewhere live on), so that a program laying
    // out many game folders in one process (a fuzz target) keeps nothing per folder.
    static void forgetRegistered();

    // Keeps the bytes (null: none); nothing is parsed yet.
    static std::unique_ptr<TLKData> initWithData(base::Bytes data);

    // Parses the entry table once; later calls, and calls while it runs, return at once and
    // succeed. Fails when there are no bytes (the file could not be read: its reason) or too few
    // for the header; damage that merely leaves entries out does not fail. Loaded is 1.0 after.
    base::Status setData();

    // The text of entry i; none past the entries parsed so far, for a text outside the file, or
    // for bytes that are not UTF-8.
    std::optional<std::string> stringAtIndex(uint32_t i) const;
    // The same text in place: a view of the table's bytes (data()), valid while the table lives.
    std::optional<std::string_view> textAt(uint32_t i) const;
    // The whole file's bytes; empty without data.
    std::string_view data() const;

    // The last entry naming this sound, compared exactly.
    std::optional<uint32_t> indexOfResName(const std::optional<std::string> &name) const;

    // The entries parsed so far, in table order (position = string index), each read from the
    // file's bytes when asked for. Safe while a parse runs: it holds the entries parsed when it
    // was taken.
    class Strings {
    public:
        size_t size() const { return _count; }
        bool empty() const { return _count == 0; }
        // i below size().
        TLKString operator[](size_t i) const;

    private:
        friend class TLKData;
        Strings(const TLKData &table, uint32_t count) : _table(&table), _count(count) {}
        const TLKData *_table;
        uint32_t _count;
    };
    Strings strings() const { return Strings(*this, _parsed.load(std::memory_order_acquire)); }

private:
    explicit TLKData(base::Bytes data) : _data(std::move(data)) {}
    static std::shared_ptr<TLKData> fromFile(const std::string &path, bool loading);

    // A sound name as the index holds it: its up to eight bytes, zero past its end.
    uint64_t nameKeyAt(uint32_t entry) const;
    // Under the lock: entry now holds the last place of its name.
    void indexName(uint32_t entry, uint64_t key);
    std::optional<uint32_t> findName(uint64_t key) const;

    const base::Bytes _data;
    std::optional<base::Failure> _readFailure;
    uint32_t _offset = 0; // the text area, set before the first entry counts
    std::atomic<uint32_t> _parsed{0};
    // Open addressing over the entries that name a sound (entry + 1; 0 for a free slot), a power
    // of two at most half full, the names compared in the file's bytes.
    std::vector<uint32_t> _names;
    uint32_t _named = 0;
};
