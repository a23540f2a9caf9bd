#include "inputs/search_index.h"

#include "browse/text_search.h"

#include <algorithm>
#include <cstring>

namespace inputs {
namespace {

constexpr size_t npos = std::string_view::npos;

// The forms in UTF-8: half the memory of Qt's UTF-16 for the games' texts, and found by bytes.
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

// Where key first occurs in bytes at or after from. Places where its first and its last byte
// both stand are found sixteen at a time, and only those are compared whole.
size_t findFrom(std::string_view bytes, std::string_view key, size_t from) {
    const size_t k = key.size();
    if (from > bytes.size() || bytes.size() - from < k) return npos;
    const char *p = bytes.data();
    if (k <= 1) {
        if (k == 0) return from;
        const void *at = std::memchr(p + from, key[0], bytes.size() - from);
        return at ? static_cast<size_t>(static_cast<const char *>(at) - p) : npos;
    }
    using Lanes = uint8_t __attribute__((vector_size(16)));
    const Lanes first = Lanes{} + static_cast<uint8_t>(key[0]);
    const Lanes last = Lanes{} + static_cast<uint8_t>(key[k - 1]);
    const size_t starts = bytes.size() - k + 1; // places key may begin at, from 0
    size_t i = from;
    for (; i + 16 <= starts; i += 16) {
        Lanes a, b;
        std::memcpy(&a, p + i, 16);
        std::memcpy(&b, p + i + k - 1, 16);
        const auto hit = (a == first) & (b == last);
        uint64_t any[2];
        std::memcpy(any, &hit, 16);
        if ((any[0] | any[1]) == 0) continue;
        for (size_t lane = 0; lane < 16; ++lane)
            if (hit[lane] && std::memcmp(p + i + lane + 1, key.data() + 1, k - 2) == 0)
                return i + lane;
    }
    for (; i < starts; ++i)
        if (p[i] == key[0] && p[i + k - 1] == key[k - 1] &&
            std::memcmp(p + i + 1, key.data() + 1, k - 2) == 0)
            return i;
    return npos;
}

bool contains(std::string_view form, std::string_view key) {
    return findFrom(form, key, 0) != npos;
}

// Marks the spans of arena (ascending by start, as [start, end)) that contain key, finding the
// first occurrence at or after each span's start: a span that does not hold that one holds none,
// and it serves every later span that starts before it. One pass over the arena in all.
template <typename SpanOf>
void markContaining(std::string_view arena, std::string_view key, size_t spans,
                    const SpanOf &spanOf, std::vector<uint8_t> &hit) {
    size_t occurrence = npos;
    bool sought = false;
    for (size_t i = 0; i < spans; ++i) {
        const auto [start, end] = spanOf(i);
        if (end - start < key.size()) continue;
        if (!sought || occurrence < start) {
            occurrence = findFrom(arena, key, start);
            sought = true;
            if (occurrence == npos) return;
        }
        if (occurrence + key.size() <= end) hit[i] = 1;
    }
}

} // namespace

std::optional<SearchIndex::Span> SearchIndex::spanIn(std::string_view buffer,
                                                     std::string_view text) {
    const auto offset = static_cast<uint64_t>(text.data() - buffer.data());
    if (offset + text.size() > UINT32_MAX) return std::nullopt;
    return Span{static_cast<uint32_t>(offset), static_cast<uint32_t>(text.size())};
}

std::vector<SearchIndex::Span> SearchIndex::covering(std::vector<Span> spans) {
    std::sort(spans.begin(), spans.end());
    std::vector<Span> merged;
    for (const Span &span : spans) {
        // Adjacent spans join too: their meeting point is a character boundary of both.
        if (!merged.empty() && span.offset <= merged.back().end()) {
            Span &last = merged.back();
            last.length = static_cast<uint32_t>(std::max(last.end(), span.end()) - last.offset);
        } else {
            merged.push_back(span);
        }
    }
    return merged;
}

SearchIndex::SearchIndex(std::string_view texts, const std::vector<Entry> &entries) {
    std::vector<Span> distinct;
    size_t nameBytes = 0;
    for (const Entry &entry : entries) {
        if (entry.text) distinct.push_back(*entry.text);
        if (entry.name) nameBytes += entry.name->size() + 1;
    }
    std::sort(distinct.begin(), distinct.end());
    distinct.erase(std::unique(distinct.begin(), distinct.end()), distinct.end());

    _names.reserve(nameBytes);
    _nameStarts.reserve(entries.size() + 1);
    _textOf.reserve(entries.size());
    _nameStarts.push_back(0);
    for (const Entry &entry : entries) {
        if (entry.name) {
            _names += keyOf(*entry.name);
            _names.push_back('\0');
        }
        _nameStarts.push_back(static_cast<uint32_t>(_names.size()));
        _textOf.push_back(
            entry.text ? static_cast<uint32_t>(
                             std::lower_bound(distinct.begin(), distinct.end(), *entry.text) -
                             distinct.begin())
                       : kNone);
    }
    _names.shrink_to_fit();
    foldTexts(texts, distinct);
}

void SearchIndex::foldTexts(std::string_view texts, const std::vector<Span> &distinct) {
    const std::vector<Span> intervals = covering(distinct);
    uint64_t covered = 0;
    for (const Span &interval : intervals) covered += interval.length;
    _texts.reserve(covered);
    _textForms.resize(distinct.size());

    // The form of a text is the concatenation of its characters' forms, and every span starts and
    // ends on a character boundary of every span that covers it (each is UTF-8): so each interval
    // is folded once, in pieces between the spans' starts and ends, and each span's form is the
    // run of pieces it covers.
    std::vector<std::pair<uint64_t, uint32_t>> formAt; // a start or end, and where its form is
    size_t next = 0;
    for (const Span &interval : intervals) {
        // Positions stay within 32 bits: a form is never three times longer than its bytes.
        if (_texts.size() + 3 * uint64_t{interval.length} > UINT32_MAX) break;
        size_t last = next;
        formAt.clear();
        for (; last < distinct.size() && distinct[last].offset <= interval.end(); ++last) {
            formAt.emplace_back(distinct[last].offset, 0);
            formAt.emplace_back(distinct[last].end(), 0);
        }
        std::sort(formAt.begin(), formAt.end());
        formAt.erase(std::unique(formAt.begin(), formAt.end()), formAt.end());
        for (size_t k = 0; k < formAt.size(); ++k) {
            formAt[k].second = static_cast<uint32_t>(_texts.size());
            if (k + 1 < formAt.size())
                _texts +=
                    keyOf(texts.substr(formAt[k].first, formAt[k + 1].first - formAt[k].first));
        }
        const auto formOf = [&](uint64_t at) {
            return std::lower_bound(formAt.begin(), formAt.end(), std::pair(at, uint32_t{0}))
                ->second;
        };
        for (; next < last; ++next) {
            const uint32_t start = formOf(distinct[next].offset);
            _textForms[next] = {start, formOf(distinct[next].end()) - start};
        }
    }
    _texts.shrink_to_fit();
}

std::string_view SearchIndex::nameForm(size_t i) const {
    if (!named(i)) return {};
    return std::string_view(_names).substr(_nameStarts[i], _nameStarts[i + 1] - 1 - _nameStarts[i]);
}

std::string_view SearchIndex::textForm(uint32_t text) const {
    return std::string_view(_texts).substr(_textForms[text].offset, _textForms[text].length);
}

std::vector<uint32_t> SearchIndex::matching(std::string_view text,
                                            const std::vector<uint32_t> *among) const {
    const std::string key = keyOf(text);
    const size_t n = size();
    std::vector<uint32_t> found;
    const auto collect = [&](const auto &matches) {
        if (among) {
            for (uint32_t i : *among)
                if (i < n && matches(i)) found.push_back(i);
        } else {
            for (uint32_t i = 0; i < n; ++i)
                if (matches(i)) found.push_back(i);
        }
    };

    // Among the rows a search left, each row's forms; else one sweep over each arena.
    if (key.empty() || among) {
        collect([&](uint32_t i) {
            return named(i) && (contains(nameForm(i), key) ||
                                (_textOf[i] != kNone && contains(textForm(_textOf[i]), key)));
        });
        return found;
    }

    std::vector<uint8_t> textHit(_textForms.size()), nameHit(n);
    markContaining(
        _texts, key, _textForms.size(),
        [this](size_t t) {
            return std::pair<size_t, size_t>(_textForms[t].offset, _textForms[t].end());
        },
        textHit);
    markContaining(
        _names, key, n,
        [this](size_t i) {
            const size_t start = _nameStarts[i];
            return std::pair(start, named(i) ? size_t{_nameStarts[i + 1]} - 1 : start);
        },
        nameHit);
    collect([&](uint32_t i) {
        return named(i) && (nameHit[i] || (_textOf[i] != kNone && textHit[_textOf[i]]));
    });
    return found;
}

bool SearchIndex::narrows(std::string_view wanted, std::string_view had) {
    return keyOf(wanted).find(keyOf(had)) != std::string::npos;
}

} // namespace inputs
