#pragma once

// The archive browser's table rules that do not depend on a window: the size column's text and
// the search filter. The command-line listing and the browser window share them.

#include <QString>

#include <cstdint>
#include <optional>
#include <string>

namespace browse {

// Decimal units with at most three significant digits, rounded half to even: 999 gives
// "999 B", 1250 "1.2 kB", 9950 "10 kB", 999500 "1.0 MB". At most six characters.
std::string sizeText(uint32_t bytes);

// The form in which texts are compared while searching: canonically decomposed, case-folded,
// and without combining marks, so "Élan" and "elan" meet.
QString searchKey(const QString &text);

// A search text, prepared once and matched against many entries.
class SearchQuery {
public:
    explicit SearchQuery(const QString &text);

    // The empty query, which filters nothing.
    bool isEmpty() const { return _key.isEmpty(); }

    // True when text contains the query, ignoring letter case and diacritics.
    bool contains(const QString &text) const;
    bool contains(const std::string &utf8) const;

    // The browser's rule for one entry: an entry without a name never matches (its text is not
    // searched either); otherwise its name or its text must contain the query.
    bool matchesEntry(const std::optional<std::string> &name,
                      const std::optional<std::string> &text) const;

private:
    QString _key;
};

} // namespace browse
