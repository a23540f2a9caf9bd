#include "inputs/search_index.h"

#include "browse/text_search.h"

#include <algorithm>

namespace inputs {
namespace {

// The forms in UTF-8: half the memory of Qt's UTF-16 for the games' texts, and found by bytes.
struct Folded {
    std::string nameKey;
    std::string textKey;
    std::optional<uint32_t> textIndex; // the string index textKey was folded from
    bool named = false;
};

// Plain ASCII, the games' names and most of their texts, folds to its lower case.
std::string keyOf(std::string_view text) {
    if (std::all_of(text.begin(), text.end(), [](char c) { return (c & 0x80) == 0; })) {
        std::string key(text);
        for (char &c : key)
            if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        return key;
    }
    return browse::searchKey(text).toStdString();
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

void SearchIndex::update(size_t i, const std::optional<std::string> &name,
                         std::optional<uint32_t> textIndex, const TextReader &readText) {
    Folded &folded = _entries->folded.at(i);
    // A name that folds as before leaves its form as it is.
    std::string nameKey = name ? keyOf(*name) : std::string();
    if (folded.named != name.has_value() || folded.nameKey != nameKey) {
        folded.nameKey = std::move(nameKey);
        folded.named = name.has_value();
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
    const std::string key = keyOf(text);
    const std::vector<Folded> &folded = _entries->folded;
    const auto contains = [&key](const std::string &form) {
        return form.find(key) != std::string::npos;
    };
    const auto matches = [&](uint32_t i) {
        const Folded &f = folded[i];
        return f.named && (contains(f.nameKey) || (f.textIndex && contains(f.textKey)));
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
    return keyOf(wanted).find(keyOf(had)) != std::string::npos;
}

} // namespace inputs
