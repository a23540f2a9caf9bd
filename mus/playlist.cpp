#include "mus/playlist.h"

#include "bundle/property_list.h"
#include "bundle/resources.h"
#include "file_names/file_names.h"
#include "mus/reasons.h"
#include "mus/script.h"

#include <QVariantMap>

namespace mus {
namespace {

// A path the script printed: a string, or data holding the bytes of a name that is not UTF-8.
std::optional<std::string> pathOf(const QVariant &item) {
    if (item.typeId() == QMetaType::QString) return file_names::toBytes(item.toString());
    if (item.typeId() == QMetaType::QByteArray) return item.toByteArray().toStdString();
    return std::nullopt;
}

// The paths of an array; none when the value is no array or holds anything else.
std::optional<std::vector<std::string>> pathArray(const QVariant &value) {
    if (value.typeId() != QMetaType::QVariantList) return std::nullopt;
    std::vector<std::string> paths;
    for (const QVariant &item : value.toList()) {
        std::optional<std::string> path = pathOf(item);
        if (!path) return std::nullopt;
        paths.push_back(std::move(*path));
    }
    return paths;
}

int64_t loopIndexOf(const QVariant &value) {
    if (value.typeId() == QMetaType::LongLong) return value.toLongLong();
    if (value.typeId() == QMetaType::QString) {
        bool ok = false;
        const qlonglong index = value.toString().toLongLong(&ok);
        return ok ? index : 0;
    }
    return 0;
}

} // namespace

base::Result<Playlist> readPlaylist(std::string_view output) {
    const std::optional<QVariant> root = bundle::readPropertyList(
        QByteArray::fromRawData(output.data(), static_cast<qsizetype>(output.size())));
    if (!root || root->typeId() != QMetaType::QVariantMap)
        return base::Failure(reason("__MUS_NO_PROPERTY_LIST__"));
    const QVariantMap dictionary = root->toMap();
    Playlist playlist;
    playlist.files = pathArray(dictionary.value(QStringLiteral("files")));
    if (!playlist.files) return playlist;

    const auto endings = dictionary.constFind(QStringLiteral("epilogues"));
    if (endings != dictionary.constEnd() && endings->typeId() != QMetaType::QVariantList) {
        playlist.epiloguesWellFormed = false;
    } else if (endings != dictionary.constEnd()) {
        for (const QVariant &item : endings->toList()) {
            std::optional<std::string> path = pathOf(item);
            playlist.epiloguesWellFormed = playlist.epiloguesWellFormed && path;
            playlist.epilogues.push_back(path.value_or(std::string()));
        }
    }
    playlist.loop = loopIndexOf(dictionary.value(QStringLiteral("loop")));
    return playlist;
}

base::Result<Playlist> playlistFromScriptOutput(std::string_view output, std::string_view errorText,
                                                const std::string &musPath) {
    base::Result<Playlist> read = readPlaylist(output);
    if (read && read->files) return read;
    // The script's last line says what is wrong with the playlist, in the user's terms.
    const QString said = file_names::fromBytes(errorText).trimmed().section(u'\n', -1).trimmed();
    if (!said.isEmpty()) return base::Failure(file_names::toBytes(said), musPath);
    if (!read) return base::Failure(read.failure().text, musPath);
    return base::Failure(reason("__MUS_NO_FILES__"), musPath);
}

base::Result<Playlist> resolvePlaylist(const std::string &musPath) {
    const QString scriptName = QStringLiteral("mus.py");
    const ScriptRun run =
        runResourceScript(scriptName, file_names::absolutePath(file_names::fromBytes(musPath)));
    switch (run.status) {
    case ScriptRun::Status::Missing:
        return base::Failure(base::Text(reason("__MUS_SCRIPT_MISSING__"),
                                        {file_names::toBytes(scriptName),
                                         file_names::toBytes(bundle::resourceDir())}),
                             musPath);
    case ScriptRun::Status::NotStarted:
        return base::Failure(
            base::Text(reason("__MUS_SCRIPT_CANNOT_RUN__"),
                       {file_names::toBytes(run.path), file_names::toBytes(run.errorText)}),
            musPath);
    case ScriptRun::Status::TimedOut:
        return base::Failure(reason("__MUS_SCRIPT_UNFINISHED__"), musPath);
    case ScriptRun::Status::Finished:
        break;
    }
    return playlistFromScriptOutput(
        {run.output.constData(), static_cast<size_t>(run.output.size())},
        file_names::toBytes(run.errorText), musPath);
}

} // namespace mus
