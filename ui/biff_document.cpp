#include "ui/biff_document.h"

#include "file_names/file_names.h"
#include "inputs/reasons.h"
#include "settings/user_settings.h"
#include "ui/biff_document_window.h"
#include "ui/document_controller.h"
#include "ui/document_types.h"
#include "ui/error.h"

#include <QFileInfo>

#include <cmath>

namespace {

// "defaultLoopBIFF" truncated toward zero; looping when its low 8 bits are not all zero.
bool loopsByDefault(float setting) {
    const double whole = std::trunc(static_cast<double>(setting));
    if (!(std::fabs(whole) < 9.0e18)) return false;
    return (static_cast<int64_t>(whole) & 0xff) != 0;
}

} // namespace

BIFFDocument::BIFFDocument() {
    setLoopSwitch(loopsByDefault(settings::UserSettings::shared().floatValue("defaultLoopBIFF")));
    connect(this, &BIFFDocument::loaderReported, this, &BIFFDocument::deliverLoadReport,
            Qt::QueuedConnection);
}

// The catalog goes first: from then on its loader reports nothing more.
BIFFDocument::~BIFFDocument() = default;

ACMWindow *BIFFDocument::createWindow() {
    return new BIFFDocumentWindow(*this);
}

base::Status BIFFDocument::read(const QString &path, const QString &) {
    inputs::ArchiveCatalog::Opened opened = inputs::ArchiveCatalog::open(file_names::toBytes(path));
    if (!opened) {
        const base::Failure &failure = opened.failure();
        // The documents' own refusal, as they have always told it.
        if (failure.text.phrase() == &inputs::reason("__ARCHIVE_NO_SOUNDS__"))
            return base::Failure(ui::message("__NO_SOUNDS__"), failure.file, failure.cause);
        return failure;
    }
    _catalog = std::move(opened).value();
    return {};
}

void BIFFDocument::startLoading() {
    if (!_catalog) return;
    // On the loader's thread after each step; the main thread delivers what arrived meanwhile.
    _catalog->startLoading([this] {
        if (!_reportPending.exchange(true)) emit loaderReported();
    });
}

double BIFFDocument::loadProgress() const {
    return _catalog ? _catalog->progress() : 0.0;
}

void BIFFDocument::deliverLoadReport() {
    _reportPending = false;
    const double f = loadProgress();
    // The search again, over the names and texts that have come; without one every entry shows.
    if (!_catalog->searchText().empty()) {
        _catalog->setSearchText(_catalog->searchText());
        emit shownEntriesChanged();
    }
    emit entryTextsChanged();
    showSelectedText();
    emit transportChanged(); // the played entry's name and text may have arrived
    emit loadProgressed(f);
}

size_t BIFFDocument::entryCount() const {
    return _catalog ? _catalog->size() : 0;
}

uint32_t BIFFDocument::fileIndex(size_t entry) const {
    return _catalog->entry(entry).fileIndex();
}

uint32_t BIFFDocument::entrySize(size_t entry) const {
    return _catalog->entry(entry).length;
}

std::optional<std::string> BIFFDocument::entryName(size_t entry) const {
    return _catalog->name(entry);
}

std::optional<std::string> BIFFDocument::entryText(size_t entry) const {
    return _catalog->text(entry);
}

size_t BIFFDocument::shownCount() const {
    return _catalog ? _catalog->rowCount() : 0;
}

uint32_t BIFFDocument::shownEntry(size_t row) const {
    return static_cast<uint32_t>(_catalog->entryOfRow(row));
}

void BIFFDocument::doSearch(const QString &text) {
    if (!_catalog) return;
    const QByteArray wanted = text.toUtf8();
    if (wanted.toStdString() == _catalog->searchText()) return;
    // The window's model tells its view only the rows that changed, by its own reckoning: a step
    // for each run of rows that go or come costs a view that many passes over all its rows.
    _catalog->setSearchText(std::string_view(wanted.constData(), size_t(wanted.size())));
    emit shownEntriesChanged();
}

void BIFFDocument::setSelection(std::vector<uint32_t> entries, std::optional<uint32_t> selected) {
    const bool couldExport = canExport();
    _selection = std::move(entries);
    _selected = selected;
    showSelectedText();
    if (canExport() != couldExport) noteCanExportChanged();
    emit transportChanged(); // so may canPlay
}

void BIFFDocument::showSelectedText() {
    std::optional<QString> text;
    if (_selection.empty()) {
        text = QString();
    } else if (_selection.size() == 1 && _selected) {
        if (const std::optional<std::string> s = _catalog->selectedText(*_selected))
            text = QString::fromStdString(*s);
    }
    // Not parsed yet, or several selected: the text stays. Rewriting the same text would drop
    // what the user selected in it.
    if (!text || *text == _shownText) return;
    _shownText = *text;
    emit entryTextChanged(_shownText);
}

void BIFFDocument::_makeRendererForEntry(int64_t i) {
    if (_renderer) {
        _renderer->stop();
        setRenderer(nullptr);
    }
    ACMRenderer::Made renderer = ACMRenderer::initWithData(_catalog->bytes(static_cast<size_t>(i)));
    setStateText(renderer ? QString() : ui::cannotPlayText(_entryTitle(i), renderer.failure()));
    if (!renderer) return;
    _rendererEntry = i;
    setRenderer(std::move(renderer).value());
}

QString BIFFDocument::_entryTitle(int64_t i) const {
    const std::optional<std::string> name = entryName(static_cast<size_t>(i));
    return name ? QString::fromStdString(*name)
                : QString::number(fileIndex(static_cast<size_t>(i)));
}

bool BIFFDocument::canPlay() const {
    return _renderer || _selectedEntry() >= 0;
}

QString BIFFDocument::soundTitle() const {
    return _renderer ? _entryTitle(_rendererEntry) : QString();
}

QString BIFFDocument::soundComment() const {
    if (!_renderer) return {};
    return QString::fromStdString(entryText(static_cast<size_t>(_rendererEntry)).value_or(""));
}

void BIFFDocument::_tableReturn() {
    const int64_t i = _selectedEntry();
    if (i < 0) return;
    _makeRendererForEntry(i);
    _lastSelectedRow = i;
    ACMDocumentCommon::startStop();
}

void BIFFDocument::startStop() {
    if (!_renderer) {
        const int64_t i = _selectedEntry();
        if (i >= 0) _makeRendererForEntry(i);
    }
    if (_renderer) ACMDocumentCommon::startStop();
}

void BIFFDocument::spaceBarReleased() {
    const int64_t i = _selectedEntry();
    if (i >= 0 && i != _lastSelectedRow) {
        _makeRendererForEntry(i);
        _lastSelectedRow = i;
    }
    ACMDocumentCommon::startStop();
}

bool BIFFDocument::canExport() const {
    return _selection.size() == 1 && _selected;
}

ACMRenderer::Made BIFFDocument::copyRendererForAIFFExport() {
    const int64_t i = _selectedEntry();
    if (i < 0) return base::Failure(ui::message("__NO_SOUND_SELECTED__"));
    ACMRenderer::Made renderer = ACMRenderer::initWithData(_catalog->bytes(static_cast<size_t>(i)));
    if (!renderer)
        return base::Failure(
            file_names::toBytes(ui::cannotPlayText(_entryTitle(i), renderer.failure())));
    return renderer;
}

QString BIFFDocument::AIFFFilename() const {
    QString b = QFileInfo(filePath()).fileName();
    // Only a dot after the first character starts an extension (".hidden" has none).
    const qsizetype dot = b.lastIndexOf(u'.');
    if (dot > 0) b.truncate(dot);
    if (const int64_t i = _selectedEntry(); i >= 0) b += u'-' + _entryTitle(i);
    return b + QStringLiteral(".aiff");
}

void BIFFDocument::closing() {
    if (!_renderer) return;
    _renderer->setDelegate(nullptr);
    _renderer->stop();
    setRenderer(nullptr);
}

void registerBIFFDocument() {
    ui::DocumentController::shared().registerDocumentClass(
        ui::kBIFFType, [] { return std::make_unique<BIFFDocument>(); });
}
