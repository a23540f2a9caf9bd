#pragma once

#include <QHash>
#include <QString>

#include <optional>

namespace localization {

// A string table: key text to localized text.
using StringsTable = QHash<QString, QString>;

// Reads an XML property list whose root is a dictionary; entries whose value is not a string are
// left out. Nothing when the file is missing, unreadable or not such a dictionary.
std::optional<StringsTable> readStringsTable(const QString &path);

} // namespace localization
