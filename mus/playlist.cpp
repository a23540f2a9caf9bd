#include "mus/playlist.h"

#include "bundle/property_list.h"
#include "bundle/resources.h"
#include "file_names/file_names.h"
#include "mus/script.h"

#include <QVariantMap>

#include <optional>

namespace mus {
namespace {

// A path the script printed: a string, or data holding the bytes of a name that is not UTF-8.
std::optional<QString> pathOf(const QVariant &item) {
    if (item.typeId() == QMetaType::QString) return item.toString();
    if (item.typeId() == QMetaType::QByteArray) {
        const QByteArray bytes = item.toByteArray();
        return file_names::fromBytes({bytes.constData(), static_cast<size_t>(bytes.size())});
    }
    return std::nullopt;
}

// The paths of an array; none when the value is no array or holds anything else.
std::optional<QStringList> pathArray(const QVariant &value) {
    if (value.typeId() != QMetaType::QVariantList) return std::nullopt;
    QStringList paths;
    for (const QVariant &item : value.toList()) {
        std::optional<QString> path = pathOf(item);
        if (!path) return std::nullopt;
        paths.append(*path);
    }
    return paths;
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

base::Result<Playlist> readPlaylist(const QByteArray &output) {
    const std::optional<QVariant> root = bundle::readPropertyList(output);
    if (!root || root->typeId() != QMetaType::QVariantMap)
        return base::Failure("the playlist script printed no property list");
    const QVariantMap dictionary = root->toMap();
    Playlist playlist;
    playlist.files = pathArray(dictionary.value(QStringLiteral("files")));
    if (!playlist.files) return playlist;

    const auto endings = dictionary.constFind(QStringLiteral("epilogues"));
    if (endings != dictionary.constEnd() && endings->typeId() != QMetaType::QVariantList) {
        playlist.epiloguesWellFormed = false;
    } else if (endings != dictionary.constEnd()) {
        // An ending that is not a path names no sound: that entry has none.
        for (const QVariant &item : endings->toList()) {
            const std::optional<QString> path = pathOf(item);
            playlist.epiloguesWellFormed = playlist.epiloguesWellFormed && path;
            playlist.epilogues.append(path.value_or(QString()));
        }
    }
    playlist.loop = loopIndexOf(dictionary.value(QStringLiteral("loop")));
    return playlist;
}

base::Result<Playlist> playlistFromScriptOutput(const QByteArray &output, const QString &musPath) {
    const std::string file = file_names::toBytes(musPath);
    base::Result<Playlist> read = readPlaylist(output);
    if (!read) return base::Failure(read.failure().reason, file);
    if (!read->files) return base::Failure(kNoFilesReason, file);
    if (!read->epiloguesWellFormed)
        return base::Failure("the playlist script gave a malformed list of endings", file);
    return read;
}

base::Result<Playlist> resolvePlaylist(const QString &musPath) {
    const std::string file = file_names::toBytes(musPath);
    const ScriptRun run =
        runResourceScript(QStringLiteral("mus.py"), file_names::absolutePath(musPath));
    switch (run.status) {
    case ScriptRun::Status::Missing:
        return base::Failure(
            file_names::toBytes("the playlist script mus.py is not in " + bundle::resourceDir()),
            file);
    case ScriptRun::Status::NotStarted:
        return base::Failure(file_names::toBytes("cannot run " + run.path + ": " + run.errorText),
                             file);
    case ScriptRun::Status::TimedOut:
        return base::Failure("the playlist script did not finish", file);
    case ScriptRun::Status::Finished:
        break;
    }
    if (!run.succeeded) {
        // The script says what is wrong, file name included, in one line.
        if (!run.errorText.isEmpty())
            return base::Failure(file_names::toBytes(run.errorText.section(u'\n', -1)));
        return base::Failure("the playlist script failed", file);
    }
    return playlistFromScriptOutput(run.output, musPath);
}

std::vector<std::string> toStdStrings(const QStringList &paths) {
    std::vector<std::string> strings;
    strings.reserve(static_cast<size_t>(paths.size()));
    for (const QString &path : paths) strings.push_back(file_names::toBytes(path));
    return strings;
}

} // namespace mus
