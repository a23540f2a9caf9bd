#pragma once

// The game's string table: one text per entry, with the name of the sound it belongs to. Texts
// are decoded on demand from the file's bytes, which stay in memory.

#include "archives/parse_progress.h"
#include "archives/tlk_string.h"
#include "base/bytes.h"
#include "base/result.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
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

    // The last entry naming this sound, compared exactly.
    std::optional<uint32_t> indexOfResName(const std::optional<std::string> &name) const;

    // Entries in table order (position = string index). Hold lock() while reading them if a
    // parse may run.
    const std::vector<TLKString> &strings() const { return _strings; }

private:
    explicit TLKData(base::Bytes data) : _data(std::move(data)) {}
    static std::shared_ptr<TLKData> fromFile(const std::string &path, bool loading);

    std::vector<TLKString> _strings;
    std::unordered_map<std::string, uint32_t> _resNames;
    uint32_t _offset = 0;
    const base::Bytes _data;
    std::optional<base::Failure> _readFailure;
};
