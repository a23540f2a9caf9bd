#pragma once

// A game archive as the browser shows it: its sound entries in file-table order, each named from
// the game's KEY index and subtitled from its string table, both read at once.

#include "archives/biff_data.h"
#include "base/bytes.h"

#include <QString>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class KEYData;
class TLKData;

namespace cli {

struct ArchiveRow {
    size_t position = 0; // from 1, as the browser's first column counts
    uint32_t index = 0;  // file index: the locator's low 14 bits
    uint32_t locator = 0;
    uint32_t offset = 0;
    uint32_t length = 0;
    std::optional<std::string> name;
    std::optional<std::string> text;
};

class ArchiveTable {
public:
    // Reads the archive and the game's index and string table. Throws an input Failure when the
    // file cannot be read, is no archive, or lists no sounds.
    explicit ArchiveTable(const QString &path);
    ~ArchiveTable();

    const QString &path() const { return _path; }
    size_t size() const;
    // position from 1.
    ArchiveRow row(size_t position) const;
    base::Bytes bytes(size_t position) const;

    // Positions (from 1, ascending) of the entries the browser's search shows for the text.
    std::vector<size_t> search(const QString &text) const;

    // The entry named exactly so, else the first named so regardless of case.
    std::optional<size_t> findName(const QString &name) const;

private:
    QString _path;
    std::string _archivePath; // absolute, as the KEY index is asked
    BIFFData _data;
    KEYData *_key = nullptr;
    std::shared_ptr<TLKData> _tlk;
};

} // namespace cli
