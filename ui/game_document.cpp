#include "ui/game_document.h"

#include "archives/paths.h"
#include "file_names/file_names.h"
#include "inputs/game_folder.h"
#include "inputs/playback_input.h"
#include "inputs/playlist.h"
#include "playback/export_format.h"
#include "ui/document_controller.h"
#include "ui/document_types.h"
#include "ui/error.h"
#include "ui/game_document_window.h"
#include "ui/game_export.h"

#include <QDir>
#include <QFileInfo>

#include <set>

namespace {

using Entry = inputs::GameCatalog::Entry;
using Source = inputs::GameCatalog::Source;

// A resource name as a file name in the export's folder: nothing that would reach another folder.
std::string fileStem(const std::string &name) {
    std::string stem = name;
    for (char &c : stem)
        if (c == '/' || c == '\0') c = '_';
    if (stem.empty() || stem == "." || stem == "..") stem.insert(0, "_");
    return stem;
}

} // namespace

GameDocument::GameDocument() {
    connect(this, &EntryDocument::selectionChanged, this, &GameDocument::selectionActionsChanged);
    connect(this, &GameDocument::exportReported, this, &GameDocument::deliverExportReport,
            Qt::QueuedConnection);
}

GameDocument::~GameDocument() = default;

ACMWindow *GameDocument::createWindow() {
    return new GameDocumentWindow(*this);
}

base::Status GameDocument::read(const QString &path, const QString &) {
    inputs::GameCatalog::Opened opened = inputs::GameCatalog::open(file_names::toBytes(path));
    if (!opened) return opened.failure();
    _catalog = std::move(opened).value();
    return {};
}

void GameDocument::deliverLoadReport() {
    _archiveNames.clear();
    for (const inputs::GameCatalog::Archive &archive : _catalog->archives())
        _archiveNames.append(file_names::fromBytes(archive.name));
    _catalog->update();
    emit shownEntriesChanged();
    emit entryTextsChanged();
    showSelectedText();
    emit transportChanged(); // the played sound's text may have arrived
    emit loadProgressed(loadProgress());
}

QString GameDocument::entrySourceName(const Entry &entry) const {
    switch (entry.source) {
    case Source::Override:
        return QString::fromLatin1(inputs::kOverrideFolder);
    case Source::Music:
        return QString::fromLatin1(inputs::kMusicFolder);
    case Source::Archive:
        break;
    }
    return entry.archive && *entry.archive < size_t(_archiveNames.size())
               ? _archiveNames[qsizetype(*entry.archive)]
               : QString();
}

bool GameDocument::isPlaylist(int64_t entry) const {
    return entry >= 0 && _catalog->entry(static_cast<size_t>(entry)).source == Source::Music;
}

QString GameDocument::_entryTitle(int64_t i) const {
    return QString::fromStdString(_catalog->entry(static_cast<size_t>(i)).name);
}

std::optional<std::string> GameDocument::selectedText(uint32_t entry) const {
    return _catalog->text(entry).value_or(std::string());
}

ACMRenderer::Made GameDocument::rendererForEntry(size_t i) {
    const Entry entry = _catalog->entry(i);
    if (entry.source == Source::Music) {
        base::Result<inputs::PlaybackInput> input =
            inputs::openPlayback(entry.file, inputs::InputKind::Playlist, {});
        if (!input) return input.failure();
        return std::move(input->renderer);
    }
    base::Result<base::Bytes> bytes = _catalog->soundBytes(i);
    if (!bytes) return bytes.failure();
    _lastSound = bytes.value();
    return ACMRenderer::initWithData(bytes.value());
}

QString GameDocument::AIFFFilename() const {
    const int64_t i = _selectedEntry();
    const QString name = i >= 0 ? QString::fromStdString(fileStem(_catalog->entry(i).name))
                                : QFileInfo(filePath()).fileName();
    return name + QStringLiteral(".aiff");
}

bool GameDocument::openSelectedPlaylist() {
    const int64_t i = _selectedEntry();
    if (!isPlaylist(i)) return false;
    ui::DocumentController::shared().openFile(
        file_names::fromBytes(_catalog->entry(static_cast<size_t>(i)).file));
    return true;
}

void GameDocument::_tableReturn() {
    if (!openSelectedPlaylist()) EntryDocument::_tableReturn();
}

void GameDocument::startStop() {
    // A renderer made already plays and pauses, whatever is selected now.
    if (_renderer || !openSelectedPlaylist()) EntryDocument::startStop();
}

void GameDocument::spaceBarReleased() {
    if (!openSelectedPlaylist()) EntryDocument::spaceBarReleased();
}

void GameDocument::closing() {
    cancelExport();
    EntryDocument::closing();
}

bool GameDocument::canExportSelection() const {
    return !selectedEntries().empty() && !(_export && !_export->finished());
}

void GameDocument::exportSelection(const QString &folder, ExportFormat format) {
    if (!canExportSelection()) return;
    const QDir dir(folder);
    const QString suffix = QString::fromLatin1(playback::exportFormatSuffix(format));
    std::vector<GameExport::Item> items;
    std::set<std::string> used; // the names given, in lower case: some file systems ignore case
    for (const uint32_t i : selectedEntries()) {
        const Entry entry = _catalog->entry(i);
        GameExport::Item item;
        item.title = entry.name;
        const std::string stem = fileStem(entry.name);
        std::string name = stem;
        for (int n = 2; used.count(paths::lowerASCII(name)); ++n)
            name = stem + "-" + std::to_string(n);
        used.insert(paths::lowerASCII(name));
        item.output =
            file_names::toBytes(dir.filePath(file_names::fromBytes(name) + u'.' + suffix));
        if (entry.source == Source::Music) {
            // The script runs here, where the player window runs it too.
            base::Result<inputs::Playlist> playlist = inputs::openPlaylist(entry.file);
            if (!playlist) {
                item.failure = playlist.failure();
            } else {
                item.files = playlist->files;
                if (!playlist->epilogues.empty()) item.endings = playlist->epilogues;
            }
        } else {
            item.entry = i;
        }
        items.push_back(std::move(item));
    }
    _export.reset();
    _exportReportPending = false;
    _export = std::make_unique<GameExport>(*_catalog, std::move(items), format, [this] {
        // On the export's thread.
        if (!_exportReportPending.exchange(true)) emit exportReported();
    });
    emit exportProgressed(0, _export->count());
    emit selectionActionsChanged();
}

void GameDocument::deliverExportReport() {
    _exportReportPending = false;
    if (!_export) return;
    emit exportProgressed(_export->done(), _export->count());
    if (!_export->finished()) return;
    emit exportFinished();
    emit selectionActionsChanged();
}

void GameDocument::cancelExport() {
    if (_export) _export->cancel();
}

bool GameDocument::canReplace() const {
    return selectedEntries().size() == 1 && _selectedEntry() >= 0 && !isPlaylist(_selectedEntry());
}

bool GameDocument::canRestore() const {
    return selectedEntries().size() == 1 && _selectedEntry() >= 0 &&
           _catalog->entry(static_cast<size_t>(_selectedEntry())).replaced;
}

QString GameDocument::selectedTitle() const {
    const int64_t i = _selectedEntry();
    return i >= 0 ? _entryTitle(i) : QString();
}

base::Status GameDocument::replaceSelected(const QString &soundFile) {
    if (!canReplace()) return base::Failure(ui::message("__NO_SOUND_SELECTED__"));
    const int64_t i = _selectedEntry();
    const base::Status replaced =
        _catalog->replace(static_cast<size_t>(i), file_names::toBytes(soundFile), {});
    if (replaced) noteReplaced(i);
    return replaced;
}

base::Status GameDocument::restoreSelected() {
    if (!canRestore()) return base::Failure(ui::message("__NO_SOUND_SELECTED__"));
    const int64_t i = _selectedEntry();
    const base::Status restored = _catalog->restore(static_cast<size_t>(i));
    if (restored) noteReplaced(i);
    return restored;
}

void GameDocument::noteReplaced(int64_t entry) {
    forgetRendererOf(entry);
    emit entryTextsChanged();
    emit selectionActionsChanged();
}

void registerGameDocument() {
    ui::DocumentController::shared().registerDocumentClass(
        ui::kGameType, [] { return std::make_unique<GameDocument>(); });
}
