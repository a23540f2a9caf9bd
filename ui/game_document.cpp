/*
 * Makes a game's catalog a document whose entries can be played, replaced, restored and exported.
 * A sound to play travels in steps: fetchAndPlay asks the catalog for its bytes, the callback
 * posts them to the document through the Mailbox, and soundFetched leaves them in _fetched for
 * rendererForEntry. _fetching and _fetchRequest decide whether an answer still counts. Exports run
 * in a GameExport, whose reports arrive by a queued signal, and a successful replace or restore
 * ends in noteReplaced.
 */
#include "ui/game_document.h"

#include "file_names/file_names.h"
#include "inputs/export_names.h"
#include "inputs/game_folder.h"
#include "inputs/playback_input.h"
#include "ui/document_controller.h"
#include "ui/document_types.h"
#include "ui/error.h"
#include "ui/game_document_window.h"
#include "ui/game_export.h"

#include <QDir>
#include <QFileInfo>

#include <mutex>

namespace {

using Entry = inputs::GameCatalog::Entry;
using Source = inputs::GameCatalog::Source;

} // namespace

// A worker posts a fetched sound here; the document, going, takes itself away first, and Qt drops
// what was posted to it and not delivered yet.
struct GameDocument::Mailbox {
    // Guards document, and is held by a worker for the whole of its check and post.
    std::mutex mutex;
    GameDocument *document = nullptr;
};

GameDocument::GameDocument() : _mailbox(std::make_shared<Mailbox>()) {
    _mailbox->document = this;
    connect(this, &EntryDocument::selectionChanged, this, &GameDocument::selectionActionsChanged);
    // exportReported is emitted on the export's thread; the queued connection runs
    // deliverExportReport on the document's.
    connect(this, &GameDocument::exportReported, this, &GameDocument::deliverExportReport,
            Qt::QueuedConnection);
}

GameDocument::~GameDocument() {
    // Waits for a worker that is just posting. Callbacks that come later find null and return;
    // their shared_ptr keeps the mailbox alive after the document.
    std::lock_guard guard(_mailbox->mutex);
    _mailbox->document = nullptr;
}

ACMWindow *GameDocument::createWindow() {
    return new GameDocumentWindow(*this);
}

base::Status GameDocument::read(const QString &path, const QString &) {
    inputs::GameCatalog::Opened opened = inputs::GameCatalog::open(file_names::toBytes(path));
    if (!opened) return opened.failure();
    // Reached only on success, so a failed open leaves _catalog as it was.
    _catalog = std::move(opened).value();
    return {};
}

QStringList GameDocument::openedPaths() const {
    return {file_names::fromBytes(_catalog->folder()), file_names::fromBytes(_catalog->keyPath())};
}

// Names and catalog are brought up to date before the first signal, because listeners may ask for
// them at once; entrySourceName looks the names up by index.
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
    // The index may be absent or past the names gathered by the last load report: with three
    // names, index 3 gives an empty string.
    return entry.archive && *entry.archive < size_t(_archiveNames.size())
               ? _archiveNames[qsizetype(*entry.archive)]
               : QString();
}

// A negative entry means that nothing is selected and gives false, so callers can pass
// _selectedEntry() unchecked.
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
    // Fetched bytes serve only the entry they were fetched for; otherwise the sound is read here,
    // on the calling thread. The reset below drops them either way: bytes held for entry 5 are
    // gone after a call for entry 8.
    base::Result<base::Bytes> bytes =
        _fetched && _fetched->first == i ? std::move(_fetched->second) : _catalog->soundBytes(i);
    _fetched.reset();
    if (!bytes) return bytes.failure();
    _lastSound = bytes.value();
    return ACMRenderer::initWithData(bytes.value());
}

SelectionWaveform::Fetch GameDocument::waveformFetch(uint32_t entry) {
    // A playlist's row shows nothing: the window does not play it.
    if (isPlaylist(entry)) return nullptr;
    // Read (and inflated) on the worker.
    return [catalog = _catalog.get(), entry] { return catalog->soundBytes(entry); };
}

QString GameDocument::AIFFFilename() const {
    const int64_t i = _selectedEntry();
    // With nothing selected the document's own name is used: a path ending in saga gives
    // saga.aiff.
    if (i < 0) return QFileInfo(filePath()).fileName() + QStringLiteral(".aiff");
    return file_names::fromBytes(
        inputs::ExportNames(ExportFormat::AIFF).next(_catalog->entry(static_cast<size_t>(i)).name));
}

// The result tells callers whether the key or click has been dealt with: true means a playlist was
// handed to the document controller, and nothing is left to play here.
bool GameDocument::openSelectedPlaylist() {
    const int64_t i = _selectedEntry();
    if (!isPlaylist(i)) return false;
    ui::DocumentController::shared().openFile(
        file_names::fromBytes(_catalog->entry(static_cast<size_t>(i)).file));
    return true;
}

void GameDocument::fetch(size_t i, Fetched done) {
    _catalog->fetchSound(i, std::move(done));
}

void GameDocument::fetchAndPlay(int64_t i) {
    if (_renderer) {
        _renderer->stop();
        setRenderer(nullptr);
    }
    // Every fetch gets a new number, which outdates the one before. If request 4 is still under
    // way when 5 starts, soundFetched ignores the answer to 4.
    const uint64_t request = ++_fetchRequest;
    _fetching = true;
    showPauseImages(); // it plays as soon as it is there
    emit transportChanged();
    fetch(static_cast<size_t>(i),
          [mailbox = _mailbox, request, i](base::Result<base::Bytes> bytes) {
              // Held until the call is posted, so the document cannot be destroyed between the
              // null check and invokeMethod.
              std::lock_guard guard(mailbox->mutex);
              GameDocument *document = mailbox->document;
              if (!document) return;
              QMetaObject::invokeMethod(
                  document,
                  [document, request, i, bytes = std::move(bytes)]() mutable {
                      document->soundFetched(request, static_cast<size_t>(i), std::move(bytes));
                  },
                  Qt::QueuedConnection);
          });
}

void GameDocument::soundFetched(uint64_t request, size_t i, base::Result<base::Bytes> bytes) {
    // An answer counts only if it belongs to the latest request and that request has not been
    // dropped.
    if (request != _fetchRequest || !_fetching) return;
    _fetching = false;
    // Filled before the renderer is made, so that rendererForEntry finds the bytes and need not
    // read them again.
    _fetched.emplace(i, std::move(bytes));
    _makeRendererForEntry(static_cast<int64_t>(i));
    if (_renderer) {
        ACMDocumentCommon::startStop();
    } else {
        // No renderer came of it, so the pause images shown since fetchAndPlay are taken back.
        showPlayImages();
        emit transportChanged();
    }
}

// Does not stop the worker; it only makes sure that its answer is ignored. Without a fetch under
// way it does nothing, so it can be called at any time.
void GameDocument::dropFetch() {
    if (!_fetching) return;
    _fetching = false;
    ++_fetchRequest;
    showPlayImages();
    emit transportChanged();
}

void GameDocument::_tableReturn() {
    if (openSelectedPlaylist()) return;
    const int64_t i = _selectedEntry();
    if (i < 0) return;
    // Holds an entry number, not a table row. Noting it here makes the next space bar pause this
    // sound instead of starting it again.
    _lastSelectedRow = i;
    fetchAndPlay(i);
}

// The third condition acts as well as tests: openSelectedPlaylist opens a selected playlist, and
// its true ends the chain, so only a sound gets as far as fetchAndPlay.
void GameDocument::startStop() {
    // A renderer made already plays and pauses, whatever is selected now; a sound on its way
    // does not come.
    if (_renderer) {
        ACMDocumentCommon::startStop();
    } else if (_fetching) {
        dropFetch();
    } else if (!openSelectedPlaylist() && _selectedEntry() >= 0) {
        fetchAndPlay(_selectedEntry());
    }
}

void GameDocument::spaceBarReleased() {
    if (openSelectedPlaylist()) return;
    const int64_t i = _selectedEntry();
    // A newly selected entry starts, while the same one toggles. With entry 3 playing and 8
    // selected, the first press fetches 8; the next drops that fetch if it is still under way, or
    // else goes to the base's startStop. No selection (-1) toggles too.
    if (i >= 0 && i != _lastSelectedRow) {
        _lastSelectedRow = i;
        fetchAndPlay(i);
    } else if (_fetching) {
        dropFetch();
    } else {
        ACMDocumentCommon::startStop();
    }
}

void GameDocument::closing() {
    cancelExport();
    // Comes before the base class closes, so that a sound arriving late cannot start playing.
    dropFetch();
    EntryDocument::closing();
}

bool GameDocument::canExportSelection() const {
    // One export runs at a time; a finished one may still be held and does not count.
    return !selectedEntries().empty() && !(_export && !_export->finished());
}

void GameDocument::exportSelection(const QString &folder, ExportFormat format) {
    if (!canExportSelection()) return;
    const QDir dir(folder);
    inputs::ExportNames names(format);
    std::vector<GameExport::Item> items;
    for (const uint32_t i : selectedEntries()) {
        const Entry entry = _catalog->entry(i);
        GameExport::Item item;
        item.title = entry.name;
        item.output =
            file_names::toBytes(dir.filePath(file_names::fromBytes(names.next(entry.name))));
        // An item carries either a playlist's file or a catalog entry's number, depending on its
        // source.
        if (entry.source == Source::Music)
            item.playlist = entry.file;
        else
            item.entry = i;
        items.push_back(std::move(item));
    }
    // The earlier export is destroyed before the flag is cleared, because its callback writes the
    // same flag.
    _export.reset();
    _exportReportPending = false;
    // The callback merges reports: if ten come before the document handles the first, exchange
    // lets one signal through and the other nine find the flag set. Nothing is lost, since
    // deliverExportReport reads the current counts.
    _export = std::make_unique<GameExport>(*_catalog, std::move(items), format, [this] {
        // On the export's thread.
        if (!_exportReportPending.exchange(true)) emit exportReported();
    });
    emit exportProgressed(0, _export->count());
    emit selectionActionsChanged();
}

void GameDocument::deliverExportReport() {
    // Cleared before the counts are read, so a report made meanwhile raises a new signal and the
    // final state is delivered. A signal left from an earlier export merely reads the present
    // one's counts.
    _exportReportPending = false;
    if (!_export) return;
    emit exportProgressed(_export->done(), _export->count());
    if (!_export->finished()) return;
    emit exportFinished();
    // canExportSelection depends on finished(), so its answer may have changed.
    emit selectionActionsChanged();
}

void GameDocument::cancelExport() {
    // The export object stays, and canExportSelection remains false until it has finished.
    if (_export) _export->cancel();
}

bool GameDocument::canReplace() const {
    return selectedEntries().size() == 1 && _selectedEntry() >= 0 && !isPlaylist(_selectedEntry());
}

bool GameDocument::canRestore() const {
    // The test for a negative entry must come before the cast, which would turn -1 into a huge
    // index.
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
    // Only a success touches playback and views; after a failure they stay as they were.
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

// Brings whatever depends on the entry's bytes up to date after a replace or a restore: the
// pending fetch, the renderer and the waveform. The signals come last, so listeners see the new
// state, including the replaced flag that canRestore reads.
void GameDocument::noteReplaced(int64_t entry) {
    dropFetch(); // it may bring what the game read before
    forgetRendererOf(entry);
    showWaveform(true);
    emit entryTextsChanged();
    emit selectionActionsChanged();
}

void registerGameDocument() {
    // Registers a factory, not a document: each call of it makes a new GameDocument that the
    // caller owns.
    ui::DocumentController::shared().registerDocumentClass(
        ui::kGameType, [] { return std::make_unique<GameDocument>(); });
}
