#pragma once

// Searching texts the way people expect: letter case and diacritics do not count.

#include <QString>

#include <string_view>

namespace browse {

// The form in which texts are compared while searching: canonically decomposed, case-folded,
// and without combining marks, so "Élan" and "elan" meet.
QString searchKey(const QString &text);
QString searchKey(std::string_view utf8);

// True when two UTF-8 names differ at most in letter case, in any script ("ÉLAN" and "élan").
bool equalsIgnoringCase(std::string_view a, std::string_view b);

} // namespace browse
