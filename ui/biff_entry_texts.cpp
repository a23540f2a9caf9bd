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
    std::optional<std::string> name = resourceName(fileIndex);
    if (!name) return false;
    if (position >= _folded.size()) _folded.resize(position + 1);
    Folded &folded = _folded[position];
    if (folded.name != name) {
        folded.nameKey = browse::searchKey(*name);
        folded.name = std::move(name);
    }
    if (query.containsKey(folded.nameKey)) return true;

    const std::optional<uint32_t> index = indexOfResName(folded.name);
    if (!index) return false;
    if (folded.textIndex != index) {
        // A text not parsed yet is asked for again next time.
        const std::optional<std::string> text = stringAtIndex(*index);
        if (!text) return false;
        folded.textKey = browse::searchKey(*text);
        folded.textIndex = index;
    }
    return query.containsKey(folded.textKey);
}
