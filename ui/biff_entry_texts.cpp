/*
 * Finds the names and texts of archive entries and answers the search from folded copies of them.
 * A lookup runs from file index to name, from name to string index and from there to the text, and
 * gives none where a reader is absent. entryMatches() refreshes an entry's copy until it is
 * settled, then compares folded keys only.
 */
#include "ui/biff_entry_texts.h"

#include "archives/key_data.h"
#include "archives/tlk_data.h"

BIFFEntryTexts::BIFFEntryTexts(KEYData *key, std::shared_ptr<TLKData> tlk, std::string archivePath)
    : _key(key), _tlk(std::move(tlk)), _path(std::move(archivePath)) {}

std::optional<std::string> BIFFEntryTexts::resourceName(uint32_t fileIndex) const {
    if (!_key) return std::nullopt;
    return _key->resourceNameForPath(_path, fileIndex);
}

std::optional<uint32_t>
BIFFEntryTexts::indexOfResName(const std::optional<std::string> &name) const {
    if (!_tlk) return std::nullopt;
    return _tlk->indexOfResName(name);
}

std::optional<std::string> BIFFEntryTexts::stringAtIndex(uint32_t index) const {
    if (!_tlk) return std::nullopt;
    return _tlk->stringAtIndex(index);
}

bool BIFFEntryTexts::entryMatches(size_t position, uint32_t fileIndex,
                                  const browse::SearchQuery &query) {
    // Asking for position 4 first makes five slots, the other four unsettled. The reference taken
    // next stays valid because refresh() never resizes the vector.
    if (position >= _folded.size()) _folded.resize(position + 1);
    Folded &folded = _folded[position];
    if (!folded.settled) refresh(folded, fileIndex);
    if (!folded.name) return false;
    if (query.containsKey(folded.nameKey)) return true;
    return folded.textIndex && query.containsKey(folded.textKey);
}

void BIFFEntryTexts::refresh(Folded &folded, uint32_t fileIndex) {
    // Read before the lookups: what they give after both parses have ended stays so.
    const bool settled = (!_key || _key->loaded() >= 1.0) && (!_tlk || _tlk->loaded() >= 1.0);

    std::optional<std::string> name = resourceName(fileIndex);
    if (folded.name != name) {
        folded.nameKey = name ? browse::searchKey(*name) : QString();
        folded.name = std::move(name);
    }
    const std::optional<uint32_t> index = indexOfResName(folded.name);
    // Also differs when the text was absent last time, since textIndex is set only together with a
    // folded text. Clearing first keeps the old text from matching under a new name.
    if (folded.textIndex != index) {
        folded.textIndex.reset();
        folded.textKey.clear();
        // A text not parsed yet is asked for again next time.
        if (index) {
            if (const std::optional<std::string> text = stringAtIndex(*index)) {
                folded.textKey = browse::searchKey(*text);
                folded.textIndex = index;
            }
        }
    }
    folded.settled = settled;
}
