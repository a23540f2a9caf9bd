#pragma once

// XML property lists as Qt values: dictionaries become QVariantMap, arrays
// QVariantList, strings QString, integers qint64, reals double, booleans bool, data QByteArray
// and dates QDateTime (UTC).

#include <QByteArray>
#include <QString>
#include <QVariant>
#include <QVariantMap>

#include <optional>

namespace bundle {

// None when the bytes are no property list.
std::optional<QVariant> readPropertyList(const QByteArray &bytes);

// The root dictionary of the file; none when the file cannot be read, is no property list, or
// its root is not a dictionary.
std::optional<QVariantMap> readDictionary(const QString &path);

} // namespace bundle
