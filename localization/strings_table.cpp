/*
 * Turns a property list's root dictionary into a string table; a failed read gives none, whereas a
 * dictionary without string values gives an empty table.
 */
#include "localization/strings_table.h"

#include "bundle/property_list.h"

namespace localization {

std::optional<StringsTable> readStringsTable(const QString &path) {
    const base::Result<QVariantMap> root = bundle::readDictionary(path);
    if (!root) return std::nullopt;
    StringsTable table;
    for (auto it = root->begin(); it != root->end(); ++it)
        if (it->typeId() == QMetaType::QString) table.insert(it.key(), it->toString());
    return table;
}

} // namespace localization
