/*
 * Finds what a playlist plays by running a resource script on it and reading the property list the
 * script prints. resolvePlaylist runs the script and turns a run that did not finish into a
 * failure. A finished run goes to playlistFromScriptOutput, which has readPlaylist parse the
 * output and, when that gives no files, picks the most telling reason. readPlaylist knows no path,
 * so the failures are tied to the playlist one level up.
 */
#include "mus/playlist.h"

#include "base/reasons.h"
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
        // One bad item rejects the whole array, so a caller never gets a list with gaps. An empty
        // array is still a list, not none.
        if (!path) return std::nullopt;
        paths.push_back(std::move(*path));
    }
    return paths;
}

// The refusal a script printed, in the words of the playlist's phrases; none for one they do not
// know, whose English the script's standard error holds.
std::optional<base::Text> refusalOf(const QVariantMap &dictionary) {
    const QString refusal = dictionary.value(QStringLiteral("refusal")).toString();
    // A missing or non-numeric entry is shown as 0.
    const auto number = [&](const char *key) {
        return std::to_string(dictionary.value(QString::fromLatin1(key)).toLongLong());
    };
    const QVariant text = dictionary.value(QStringLiteral("text"));
    if (refusal == u"unreadable")
        return base::systemError(static_cast<int>(dictionary.value("errno").toLongLong()));
    if (refusal == u"not-regular-file") return base::Text(base::reason("__NOT_REGULAR_FILE__"));
    if (refusal == u"too-large") return base::Text(reason("__MUS_TOO_LARGE__"), {number("limit")});
    if (refusal == u"empty") return base::Text(reason("__MUS_EMPTY__"));
    if (refusal == u"only-comments") return base::Text(reason("__MUS_ONLY_COMMENTS__"));
    if (refusal == u"no-count") return base::Text(reason("__MUS_NO_COUNT__"), {number("line")});
    // Quotes the offending count when the script gave it as a string; this has to come before the
    // plainer test below, which matches the same refusal and names only the line.
    if (refusal == u"bad-count" && text.typeId() == QMetaType::QString)
        return base::Text(reason("__MUS_BAD_COUNT__"),
                          {number("line"), file_names::toBytes(text.toString())});
    if (refusal == u"bad-count")
        return base::Text(reason("__MUS_COUNT_ON_LINE__"), {number("line")});
    if (refusal == u"name-control-characters")
        return base::Text(reason("__MUS_NAME_CONTROL__"), {number("line")});
    if (refusal == u"sound-control-characters")
        return base::Text(reason("__MUS_SOUND_CONTROL__"), {number("line")});
    return std::nullopt;
}

// Takes an integer or a string that is wholly a decimal number: "3" gives 3, while "3x", a missing
// value or another type gives 0.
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
    // fromRawData does not copy, so output's bytes must stay alive while the list is parsed.
    const std::optional<QVariant> root = bundle::readPropertyList(
        QByteArray::fromRawData(output.data(), static_cast<qsizetype>(output.size())));
    if (!root || root->typeId() != QMetaType::QVariantMap)
        return base::Failure(reason("__MUS_NO_PROPERTY_LIST__"));
    const QVariantMap dictionary = root->toMap();
    Playlist playlist;
    playlist.files = pathArray(dictionary.value(QStringLiteral("files")));
    // Without files this is still a successful read: the caller learns of the refusal from the
    // Playlist, and epilogues and loop are not looked at.
    if (!playlist.files) {
        playlist.refusal = refusalOf(dictionary);
        return playlist;
    }

    // Epilogues are optional: when the key is absent, the Playlist keeps its defaults. A value
    // that is no array only marks them as malformed, and the files stay usable.
    const auto endings = dictionary.constFind(QStringLiteral("epilogues"));
    if (endings != dictionary.constEnd() && endings->typeId() != QMetaType::QVariantList) {
        playlist.epiloguesWellFormed = false;
    } else if (endings != dictionary.constEnd()) {
        for (const QVariant &item : endings->toList()) {
            std::optional<std::string> path = pathOf(item);
            // One bad item makes the flag false for good, but it still takes a place as an empty
            // string, so the epilogues after it keep their positions.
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
    // Reasons are tried from the most specific to the least: a refusal with a phrase of its own,
    // the script's own last line, the parse failure, and at last the bare fact that there are no
    // files.
    if (read && read->files) return read;
    if (read && read->refusal) return base::Failure(*read->refusal, musPath);
    // The script's last line says what is wrong with the playlist, in the user's terms.
    const QString said = file_names::fromBytes(errorText).trimmed().section(u'\n', -1).trimmed();
    // Trimming before the split matters, as a trailing newline would otherwise make the last
    // section empty: "a\nb\n" gives "b".
    if (!said.isEmpty()) return base::Failure(file_names::toBytes(said), musPath);
    // Only the text is taken over, so that the new failure is about the playlist.
    if (!read) return base::Failure(read.failure().text, musPath);
    return base::Failure(reason("__MUS_NO_FILES__"), musPath);
}

base::Result<Playlist> resolvePlaylist(const std::string &musPath) {
    const QString scriptName = QStringLiteral("mus.py");
    const ScriptRun run =
        runResourceScript(scriptName, file_names::absolutePath(file_names::fromBytes(musPath)));
    // Each status but Finished returns here, so the output is read only from a run that ended by
    // itself.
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
    // The output is passed as a view into run, which outlives the call; whether the run succeeded
    // is judged here from what it printed.
    return playlistFromScriptOutput(
        {run.output.constData(), static_cast<size_t>(run.output.size())},
        file_names::toBytes(run.errorText), musPath);
}

} // namespace mus
