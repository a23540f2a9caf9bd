/*
 * Joins an archive's sound entries with names from the KEY index and texts from the string table.
 * The constructor loads all three; rows are then built afresh on each request, and both searches
 * walk them in order. Positions count from 1 throughout, so lookups in the archive's own list
 * subtract one.
 */
#include "cli/archive_table.h"

#include "archives/key_data.h"
#include "archives/tlk_data.h"
#include "base/files.h"
#include "browse/text_search.h"
#include "cli/command_line.h"
#include "file_names/file_names.h"

namespace cli {

ArchiveTable::ArchiveTable(const QString &path)
    : _path(path), _archivePath(file_names::toBytes(file_names::absolutePath(path))) {
    base::Result<std::vector<uint8_t>> read = base::readFile(_archivePath);
    if (!read) throw inputError(path + ": " + file_names::fromBytes(read.failure().reason));
    if (const base::Status archive = _data.setData(base::makeBytes(std::move(*read))); !archive)
        throw inputError(path + ": " + file_names::fromBytes(archive.failure().reason));
    if (_data.strings().empty()) throw inputError(path + ": the archive holds no sounds");

    // The key comes first because the string table lookup takes it. Either may be null; without a
    // key a row has neither name nor text.
    _key = KEYData::KEYDataForFile(_archivePath, true);
    if (_key) _key->setData();
    _tlk = TLKData::TLKDataForFile(_archivePath, true, _key);
    if (_tlk) _tlk->setData();
}

ArchiveTable::~ArchiveTable() = default;

size_t ArchiveTable::size() const {
    return _data.strings().size();
}

ArchiveRow ArchiveTable::row(size_t position) const {
    const BIFFFile &entry = _data.strings().at(position - 1);
    ArchiveRow row;
    row.position = position;
    row.locator = entry.loc();
    // Locator 0x4005 gives index 5: the higher bits are masked off.
    row.index = entry.loc() & 0x3fff;
    row.offset = entry.off();
    row.length = entry.len();
    if (_key) row.name = _key->resourceNameForPath(_archivePath, row.index);
    // The text is found through the name, so an unnamed entry has none.
    if (_tlk && row.name && !row.name->empty()) {
        if (auto n = _tlk->indexOfResName(row.name)) row.text = _tlk->stringAtIndex(*n);
    }
    return row;
}

base::Bytes ArchiveTable::bytes(size_t position) const {
    return _data.dataAtIndex(static_cast<uint32_t>(position - 1));
}

std::vector<size_t> ArchiveTable::search(const QString &text) const {
    const browse::SearchQuery query(text);
    std::vector<size_t> positions;
    for (size_t position = 1; position <= size(); ++position) {
        const ArchiveRow r = row(position);
        // The empty query is tested first, since matchesEntry refuses nameless entries and would
        // hide them from an unfiltered list.
        if (query.isEmpty() || query.matchesEntry(r.name, r.text)) positions.push_back(position);
    }
    return positions;
}

std::optional<size_t> ArchiveTable::findName(const QString &name) const {
    const std::string wanted = name.toStdString();
    std::optional<size_t> caseless;
    for (size_t position = 1; position <= size(); ++position) {
        const ArchiveRow r = row(position);
        if (!r.name) continue;
        if (*r.name == wanted) return position;
        // Only the first caseless match is kept, and the scan goes on because an exact one may
        // still follow.
        if (!caseless && QString::fromStdString(*r.name).compare(name, Qt::CaseInsensitive) == 0)
            caseless = position;
    }
    return caseless;
}

} // namespace cli
