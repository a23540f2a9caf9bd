#pragma once

// The names and texts of a catalog's entries in search form (letter case and diacritics do not
// count: "Élan" meets "elan"), folded once each and again only when an entry's name or text
// changes, so that searching as the user types compares folded texts only. The browsers' rule:
// an entry without a name never matches (its text is not searched either); otherwise its name or
// its text must contain the search text.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace inputs {

class SearchIndex {
public:
    SearchIndex();
    ~SearchIndex();
    SearchIndex(SearchIndex &&) noexcept;
    SearchIndex &operator=(SearchIndex &&) noexcept;

    void resize(size_t entries);
    size_t size() const;

    // What entry i is found by now: its name, and the string index of its text with a way to read
    // that text (none while it cannot be read yet, to be asked again at the next update). Folds
    // only what differs from before.
    using TextReader = std::function<std::optional<std::string>(uint32_t index)>;
    void update(size_t i, const std::optional<std::string> &name, std::optional<uint32_t> textIndex,
                const TextReader &readText);

    // The entries that match text, ascending; only among those given when given (ascending).
    std::vector<uint32_t> matching(std::string_view text,
                                   const std::vector<uint32_t> *among = nullptr) const;

    // Whether every entry that matches wanted also matches had: so it is when the one's search
    // form contains the other's.
    static bool narrows(std::string_view wanted, std::string_view had);

private:
    struct Entries;
    std::unique_ptr<Entries> _entries;
};

} // namespace inputs
