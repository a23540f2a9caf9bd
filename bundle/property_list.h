#pragma once

// XML property lists as Qt values: dictionaries become QVariantMap, arrays
// QVariantList, strings QString, integers qint64, reals double, booleans bool, data QByteArray
// and dates QDateTime (UTC).

#include "base/result.h"

#include <QByteArray>
#include <QString>
#include <QVariant>
#include <QVariantMap>

#include <optional>

namespace bundle {

// None when the bytes are no property list.
std::optional<QVariant> readPropertyList(const QByteArray &bytes);

// The root dictionary of the file, or why there is none: the system's reason when the file
// cannot be read, else that it is no property list or holds no dictionary at its root.
base::Result<QVariantMap> readDictionary(const QString &path);

} // namespace bundle
