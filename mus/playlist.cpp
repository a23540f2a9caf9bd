#include "mus/playlist.h"

#include "bundle/property_list.h"

#include <QVariantMap>

#include <optional>

namespace mus {
namespace {

// The strings of an array; none when the value is no array or holds anything else.
std::optional<QStringList> stringArray(const QVariant &value) {
    if (value.typeId() != QMetaType::QVariantList) return std::nullopt;
    QStringList strings;
    for (const QVariant &item : value.toList()) {
        if (item.typeId() != QMetaType::QString) return std::nullopt;
        strings.append(item.toString());
    }
    return strings;
}

qint64 loopIndexOf(const QVariant &value) {
    if (value.typeId() == QMetaType::LongLong) return value.toLongLong();
    if (value.typeId() == QMetaType::QString) {
        bool ok = false;
        const qlonglong index = value.toString().toLongLong(&ok);
        return ok ? index : 0;
    }
    return 0;
}

} // namespace

PlaylistRead readPlaylist(const QByteArray &output) {
    PlaylistRead read;
    const std::optional<QVariant> root = bundle::propertyListFromData(output);
    if (!root || root->typeId() != QMetaType::QVariantMap) {
        read.error = PlaylistRead::Error::NoPropertyList;
        return read;
    }
    const QVariantMap dictionary = root->toMap();
    std::optional<QStringList> files = stringArray(dictionary.value(QStringLiteral("files")));
    if (!files) {
        read.error = PlaylistRead::Error::NoFiles;
        return read;
    }
    read.playlist.files = std::move(*files);

    const auto endings = dictionary.constFind(QStringLiteral("epilogues"));
    if (endings != dictionary.constEnd() && endings->typeId() != QMetaType::QVariantList) {
        read.epiloguesWellFormed = false;
    } else if (endings != dictionary.constEnd()) {
        // An ending that is not a string names no sound: that entry has none.
        for (const QVariant &item : endings->toList()) {
            const bool isString = item.typeId() == QMetaType::QString;
            read.epiloguesWellFormed = read.epiloguesWellFormed && isString;
            read.playlist.epilogues.append(isString ? item.toString() : QString());
        }
    }
    read.playlist.loop = loopIndexOf(dictionary.value(QStringLiteral("loop")));
    return read;
}

std::vector<std::string> toStdStrings(const QStringList &paths) {
    std::vector<std::string> strings;
    strings.reserve(static_cast<size_t>(paths.size()));
    for (const QString &path : paths) strings.push_back(path.toStdString());
    return strings;
}

} // namespace mus
