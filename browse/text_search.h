#pragma once

// Searching texts the way people expect: letter case and diacritics do not count.

#include <QString>

#include <optional>
#include <string>
#include <string_view>

namespace browse {

// The form in which texts are compared while searching: canonically decomposed, case-folded,
// and without combining marks, so "Élan" and "elan" meet.
QString searchKey(const QString &text);
QString searchKey(std::string_view utf8);

// True when two UTF-8 names differ at most in letter case, in any script ("ÉLAN" and "élan").
bool equalsIgnoringCase(std::string_view a, std::string_view b);

// A search text, prepared once and matched against many entries.
class SearchQuery {
public:
    explicit SearchQuery(const QString &text);

    // The empty query, which filters nothing.
    bool isEmpty() const { return _key.isEmpty(); }

    // True when text contains the query, ignoring letter case and diacritics.
    bool contains(const QString &text) const { return containsKey(searchKey(text)); }
    bool contains(const std::string &utf8) const { return containsKey(searchKey(utf8)); }
    // The same for a text already in searchKey form, for callers that fold each text once.
    bool containsKey(const QString &key) const { return key.contains(_key); }

    // The archive browser's rule for one entry: an entry without a name never matches (its text
    // is not searched either); otherwise its name or its text must contain the query.
    bool matchesEntry(const std::optional<std::string> &name,
                      const std::optional<std::string> &text) const;

private:
    QString _key;
};

} // namespace browse
