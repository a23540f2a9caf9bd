#pragma once

// The names and texts of a catalog's entries in search form (letter case and diacritics do not
// count: "Élan" meets "elan"), folded once, so that searching as the user types compares folded
// bytes only. The browsers' rule: an entry without a name never matches (its text is not searched
// either); otherwise its name or its text must contain the search text.
//
// The forms lie in two arenas: each entry's name, and each text once however many entries share
// it. Texts are spans of one buffer (a string table's bytes); spans that overlap are folded once as
// well, so the forms take no more than the bytes they come from (but for the few characters whose
// form is longer), whatever a table's entries point at.

#include <compare>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace inputs {

class SearchIndex {
public:
    // Where a text lies in the texts' buffer.
    struct Span {
        uint32_t offset = 0;
        uint32_t length = 0;
        auto operator<=>(const Span &) const = default;
        uint64_t end() const { return uint64_t{offset} + length; }
    };
    // What an entry is found by: its name (none: it is never found) and its text (none: its name
    // alone).
    struct Entry {
        std::optional<std::string_view> name;
        std::optional<Span> text;
    };

    SearchIndex() = default;
    // The entries in order; each text span lies in texts and is UTF-8.
    SearchIndex(std::string_view texts, const std::vector<Entry> &entries);

    size_t size() const { return _nameStarts.empty() ? 0 : _nameStarts.size() - 1; }

    // The entries that match text, ascending; only among those given when given (ascending).
    std::vector<uint32_t> matching(std::string_view text,
                                   const std::vector<uint32_t> *among = nullptr) const;

    // Whether every entry that matches wanted also matches had: so it is when the one's search
    // form contains the other's.
    static bool narrows(std::string_view wanted, std::string_view had);

    // Where text, which lies in buffer, lies as a span; none past the first 4 GB of buffer.
    static std::optional<Span> spanIn(std::string_view buffer, std::string_view text);

    // The bytes that hold every span once: the spans merged where they overlap or repeat,
    // ascending.
    static std::vector<Span> covering(std::vector<Span> spans);

private:
    static constexpr uint32_t kNone = UINT32_MAX;

    bool named(size_t i) const { return _nameStarts[i + 1] > _nameStarts[i]; }
    std::string_view nameForm(size_t i) const;
    std::string_view textForm(uint32_t text) const;
    // Folds the distinct spans (ascending) of texts, each covered byte once.
    void foldTexts(std::string_view texts, const std::vector<Span> &distinct);

    std::string _names;                // each entry's form, then a NUL
    std::vector<uint32_t> _nameStarts; // one more than the entries; an unnamed entry's is empty
    std::vector<uint32_t> _textOf;     // each entry's text, kNone for none
    std::string _texts;                // the texts' forms, in the order of their spans
    std::vector<Span> _textForms;      // each distinct text's form in _texts, ascending
};

} // namespace inputs
