#include "mus/playlist.h"

#include "bundle/property_list.h"
#include "bundle/resources.h"
#include "mus/script.h"

#include <QFileInfo>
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

base::Result<Playlist> readPlaylist(const QByteArray &output) {
    const std::optional<QVariant> root = bundle::propertyListFromData(output);
    if (!root || root->typeId() != QMetaType::QVariantMap)
        return base::Failure("the playlist script printed no property list");
    const QVariantMap dictionary = root->toMap();
    Playlist playlist;
    playlist.files = stringArray(dictionary.value(QStringLiteral("files")));
    if (!playlist.files) return playlist;

    const auto endings = dictionary.constFind(QStringLiteral("epilogues"));
    if (endings != dictionary.constEnd() && endings->typeId() != QMetaType::QVariantList) {
        playlist.epiloguesWellFormed = false;
    } else if (endings != dictionary.constEnd()) {
        // An ending that is not a string names no sound: that entry has none.
        for (const QVariant &item : endings->toList()) {
            const bool isString = item.typeId() == QMetaType::QString;
            playlist.epiloguesWellFormed = playlist.epiloguesWellFormed && isString;
            playlist.epilogues.append(isString ? item.toString() : QString());
        }
    }
    playlist.loop = loopIndexOf(dictionary.value(QStringLiteral("loop")));
    return playlist;
}

base::Result<Playlist> playlistFromScriptOutput(const QByteArray &output, const QString &musPath) {
    const std::string file = musPath.toStdString();
    base::Result<Playlist> read = readPlaylist(output);
    if (!read) return base::Failure(read.failure().reason, file);
    if (!read->files) return base::Failure("the playlist script gave no list of files", file);
    if (!read->epiloguesWellFormed)
        return base::Failure("the playlist script gave a malformed list of endings", file);
    return read;
}

base::Result<Playlist> resolvePlaylist(const QString &musPath) {
    const std::string file = musPath.toStdString();
    const ScriptRun run =
        runResourceScript(QStringLiteral("mus.py"), QFileInfo(musPath).absoluteFilePath());
    switch (run.status) {
    case ScriptRun::Status::Missing:
        return base::Failure(
            ("the playlist script mus.py is not in " + bundle::resourceDir()).toStdString(), file);
    case ScriptRun::Status::NotStarted:
        return base::Failure(("cannot run " + run.path + ": " + run.errorText).toStdString(), file);
    case ScriptRun::Status::TimedOut:
        return base::Failure("the playlist script did not finish", file);
    case ScriptRun::Status::Finished:
        break;
    }
    if (!run.succeeded) {
        // The script says what is wrong, file name included, in one line.
        if (!run.errorText.isEmpty())
            return base::Failure(run.errorText.section(u'\n', -1).toStdString());
        return base::Failure("the playlist script failed", file);
    }
    return playlistFromScriptOutput(run.output, musPath);
}

std::vector<std::string> toStdStrings(const QStringList &paths) {
    std::vector<std::string> strings;
    strings.reserve(static_cast<size_t>(paths.size()));
    for (const QString &path : paths) strings.push_back(path.toStdString());
    return strings;
}

} // namespace mus
