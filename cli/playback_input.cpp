#include "cli/playback_input.h"

#include "archives/biff_data.h"
#include "base/files.h"
#include "cli/archive_table.h"
#include "file_names/file_names.h"
#include "mus/playlist.h"
#include "sources/open.h"

#include <QFileInfo>

namespace cli {

namespace {

QString reasonOf(const sources::Opened &source) {
    return file_names::fromBytes(source.failure().reason);
}

PlaybackInput openSoundFile(const QString &path) {
    ACMRenderer::Made renderer = ACMRenderer::initWithPlaylist({file_names::toBytes(path)});
    if (!renderer) throw inputError(path + ": " + file_names::fromBytes(renderer.failure().reason));
    PlaybackInput input;
    input.label = path;
    input.entries = 1;
    input.renderer = std::move(renderer).value();
    return input;
}

PlaybackInput openPlaylist(const QString &path) {
    requireReadableFile(path);
    const base::Result<mus::Playlist> resolved = mus::resolvePlaylist(path);
    if (!resolved) throw inputError(resolved.failure());
    const mus::Playlist &playlist = *resolved;
    const QStringList &files = *playlist.files;
    PlaybackInput input;
    input.label = path;

    // The renderer leaves out what does not open and pairs endings with files by position;
    // say so here, where the reason is known.
    for (qsizetype i = 0; i < files.size(); ++i) {
        const QString &file = files[i];
        const std::string filePath = file_names::toBytes(file);
        if (const sources::Opened source = sources::open(filePath); !source) {
            printWarning(file + ": " + reasonOf(source) + "; left out of the playlist");
            continue;
        }
        ++input.entries;
        if (i < playlist.epilogues.size() && !playlist.epilogues[i].isEmpty()) {
            const std::string ending = endingPath(playlist.epilogues[i]);
            const QString endingText = file_names::fromBytes(ending);
            if (const sources::Opened source = sources::open(ending); !source)
                printWarning(endingText + ": " + reasonOf(source) + "; " + file + " has no ending");
        }
    }
    if (input.entries == 0)
        throw inputError(path + ": none of the playlist's sounds can be opened");

    for (const QString &ending : playlist.epilogues)
        if (!ending.isEmpty()) input.hasEpilogues = true;
    std::optional<std::vector<std::string>> epilogues;
    if (!playlist.epilogues.empty()) epilogues = mus::toStdStrings(playlist.epilogues);
    input.renderer = ACMRenderer::initWithPlaylist(mus::toStdStrings(files), std::move(epilogues));
    if (input.renderer && playlist.loop > 0)
        input.renderer->setLoopIndex(static_cast<uint64_t>(playlist.loop));
    return input;
}

PlaybackInput openArchiveEntry(const QString &path, const EntryOptions &entry) {
    const ArchiveEntry chosen = archiveEntry(path, entry);
    ACMRenderer::Made renderer = ACMRenderer::initWithData(chosen.bytes);
    if (!renderer)
        throw inputError(chosen.label + ": " + file_names::fromBytes(renderer.failure().reason));
    PlaybackInput input;
    input.label = chosen.label;
    input.entries = 1;
    input.renderer = std::move(renderer).value();
    return input;
}

} // namespace

std::string endingPath(const QString &ending) {
    return base::expandTilde(file_names::toBytes(ending));
}

bool isPlaylist(const QString &path) {
    return QFileInfo(path).suffix().compare("mus", Qt::CaseInsensitive) == 0;
}

ArchiveEntry archiveEntry(const QString &path, const EntryOptions &entry) {
    const ArchiveTable table(path);
    size_t position = 0;
    if (entry.position()) {
        position = *entry.position();
        if (position > table.size())
            throw inputError(QString("%1: no entry %2; the archive lists %3 sounds")
                                 .arg(path)
                                 .arg(position)
                                 .arg(table.size()));
    } else {
        const std::optional<size_t> found = table.findName(*entry.name());
        if (!found) throw inputError(path + ": no sound named " + *entry.name());
        position = *found;
    }
    const ArchiveRow row = table.row(position);
    return {QString("%1 entry %2 (%3)")
                .arg(path)
                .arg(position)
                .arg(row.name ? QString::fromStdString(*row.name)
                              : QString("file index %1").arg(row.index)),
            table.bytes(position)};
}

void EntryOptions::addTo(CommandParser &parser) const {
    parser.addOption(_entryOption);
    parser.addOption(_nameOption);
}

void EntryOptions::read(const CommandParser &parser) {
    if (parser.isSet(_entryOption) && parser.isSet(_nameOption))
        throw parser.usage("--entry and --name each choose an entry; give one of them");
    if (parser.isSet(_entryOption)) {
        bool ok = false;
        const qulonglong n = parser.value(_entryOption).toULongLong(&ok);
        if (!ok || n == 0)
            throw parser.usage("--entry takes a position from 1, not '" +
                               parser.value(_entryOption) + "'");
        _position = static_cast<size_t>(n);
    }
    if (parser.isSet(_nameOption)) {
        if (parser.value(_nameOption).isEmpty()) throw parser.usage("--name takes a name");
        _name = parser.value(_nameOption);
    }
}

bool looksLikeArchive(const QString &path) {
    const base::Result<std::vector<uint8_t>> head = base::readFile(file_names::toBytes(path), 4);
    return head && BIFFData::hasSignature(*head);
}

PlaybackInput openPlaybackInput(const QString &input, const EntryOptions &entry) {
    PlaybackInput opened;
    if (entry.given())
        opened = openArchiveEntry(input, entry);
    else if (isPlaylist(input))
        opened = openPlaylist(input);
    else if (looksLikeArchive(input))
        throw usageError(input +
                         " is a game archive; choose a sound with --entry N or --name NAME");
    else
        opened = openSoundFile(input);
    if (!opened.renderer) throw inputError(opened.label + ": the audio output cannot be set up");
    return opened;
}

QString labelOf(const PlaybackInput &input, const base::Failure &sound) {
    return sound.file.empty() ? input.label : file_names::fromBytes(sound.file);
}

} // namespace cli
