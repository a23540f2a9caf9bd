#include "inputs/search_index.h"

#include "browse/text_search.h"

#include <QString>

namespace inputs {
namespace {

struct Folded {
    std::optional<std::string> name; // what nameKey was folded from
    QString nameKey;
    std::optional<uint32_t> textIndex; // the string index textKey was folded from
    QString textKey;
};

QString keyOf(std::string_view text) {
    return browse::searchKey(text);
}

} // namespace

struct SearchIndex::Entries {
    std::vector<Folded> folded;
};

SearchIndex::SearchIndex() : _entries(std::make_unique<Entries>()) {}
SearchIndex::~SearchIndex() = default;
SearchIndex::SearchIndex(SearchIndex &&) noexcept = default;
SearchIndex &SearchIndex::operator=(SearchIndex &&) noexcept = default;

void SearchIndex::resize(size_t entries) {
    _entries->folded.resize(entries);
}

size_t SearchIndex::size() const {
    return _entries->folded.size();
}

void SearchIndex::update(size_t i, std::optional<std::string> name,
                         std::optional<uint32_t> textIndex, const TextReader &readText) {
    Folded &folded = _entries->folded.at(i);
    if (folded.name != name) {
        folded.nameKey = name ? keyOf(*name) : QString();
        folded.name = std::move(name);
    }
    if (folded.textIndex == textIndex) return;
    folded.textIndex.reset();
    folded.textKey.clear();
    if (!textIndex) return;
    if (const std::optional<std::string> text = readText(*textIndex)) {
        folded.textKey = keyOf(*text);
        folded.textIndex = textIndex;
    }
}

std::vector<uint32_t> SearchIndex::matching(std::string_view text,
                                            const std::vector<uint32_t> *among) const {
    const QString key = keyOf(text);
    const std::vector<Folded> &folded = _entries->folded;
    const auto matches = [&](uint32_t i) {
        const Folded &f = folded[i];
        return f.name && (f.nameKey.contains(key) || (f.textIndex && f.textKey.contains(key)));
    };
    std::vector<uint32_t> found;
    if (among) {
        for (uint32_t i : *among)
            if (i < folded.size() && matches(i)) found.push_back(i);
        return found;
    }
    for (uint32_t i = 0; i < folded.size(); ++i)
        if (matches(i)) found.push_back(i);
    return found;
}

bool SearchIndex::narrows(std::string_view wanted, std::string_view had) {
    return keyOf(wanted).contains(keyOf(had));
}

} // namespace inputs
