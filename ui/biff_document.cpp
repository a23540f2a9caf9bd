#include "ui/biff_document.h"

#include "archives/key_data.h"
#include "archives/tlk_data.h"
#include "browse/text_search.h"
#include "file_names/file_names.h"
#include "settings/user_settings.h"
#include "ui/biff_document_window.h"
#include "ui/document_controller.h"
#include "ui/document_types.h"
#include "ui/error.h"

#include <QFileInfo>

#include <cmath>
#include <thread>

namespace {

constexpr uint32_t kFileIndexMask = 0x3fff;

// A parse the game has nothing for is complete: the progress then still reaches its end.
double progressOf(const ParseProgress *parse) {
    return parse ? parse->loaded() : 1.0;
}

// "defaultLoopBIFF" truncated toward zero; looping when its low 8 bits are not all zero.
bool loopsByDefault(float setting) {
    const double whole = std::trunc(static_cast<double>(setting));
    if (!(std::fabs(whole) < 9.0e18)) return false;
    return (static_cast<int64_t>(whole) & 0xff) != 0;
}

} // namespace

BIFFDocument::BIFFDocument(LoaderStep beforeParse) : _beforeParse(std::move(beforeParse)) {
    setLoopSwitch(loopsByDefault(settings::UserSettings::shared().floatValue("defaultLoopBIFF")));
}

BIFFDocument::~BIFFDocument() {
    stopObserving();
}

ACMWindow *BIFFDocument::createWindow() {
    return new BIFFDocumentWindow(*this);
}

base::Status BIFFDocument::readData(const base::Bytes &data, const QString &) {
    const std::string path = file_names::toBytes(filePath());
    _key = KEYData::KEYDataForFile(path, false);
    _tlk = TLKData::TLKDataForFile(path, false, _key);
    _texts = BIFFEntryTexts(_key, _tlk, path);
    _data = std::make_unique<BIFFData>();
    const base::Status read = _data->setData(data);
    if (_data->strings().empty())
        return base::Failure(ui::message("__NO_SOUNDS__"), path,
                             read ? nullptr : std::make_shared<base::Failure>(read.failure()));
    _texts.reserve(_data->strings().size());
    return {};
}

void BIFFDocument::startLoading() {
    if (_loading || !_data) return;
    _loading = true;
    // Each step of a parse, on the loader's thread (or another document's, parsing the same
    // index), asks for one report; the main thread delivers what arrived meanwhile.
    const auto report = [this](double) {
        if (!_reportPending.exchange(true))
            QMetaObject::invokeMethod(this, &BIFFDocument::deliverLoadReport, Qt::QueuedConnection);
    };
    if (_key) _keyObserver = _key->addProgressObserver(report);
    if (_tlk) _tlkObserver = _tlk->addProgressObserver(report);
    report(0.0); // what is there already

    // The loader keeps the index and the table (the registries keep them too) and nothing of
    // this document, which may close and go while it parses.
    std::thread([key = _key, tlk = _tlk, step = _beforeParse] {
        _auxLoadData(key, tlk.get(), step);
    }).detach();
}

void BIFFDocument::_auxLoadData(KEYData *key, TLKData *tlk, const LoaderStep &beforeParse) {
    if (key && key->loaded() != 1.0) {
        if (beforeParse) beforeParse(key);
        key->setData();
    }
    if (tlk && tlk->loaded() != 1.0) {
        if (beforeParse) beforeParse(tlk);
        tlk->setData();
    }
    if (beforeParse) beforeParse(nullptr);
}

void BIFFDocument::stopObserving() {
    // Once removed, no report is being asked for or will be.
    if (_keyObserver) _key->removeProgressObserver(_keyObserver);
    if (_tlkObserver) _tlk->removeProgressObserver(_tlkObserver);
    _keyObserver = _tlkObserver = 0;
}

double BIFFDocument::loadProgress() const {
    return (progressOf(_key) + progressOf(_tlk.get())) / 2;
}

void BIFFDocument::deliverLoadReport() {
    _reportPending = false;
    const double f = loadProgress();
    applySearch();
    emit entryTextsChanged();
    showSelectedText();
    emit transportChanged(); // the played entry's name and text may have arrived
    if (f >= 1.0) stopObserving();
    emit loadProgressed(f);
}

size_t BIFFDocument::entryCount() const {
    return _data ? _data->strings().size() : 0;
}

uint32_t BIFFDocument::fileIndex(size_t entry) const {
    return _data->strings()[entry].loc() & kFileIndexMask;
}

uint32_t BIFFDocument::entrySize(size_t entry) const {
    return _data->strings()[entry].len();
}

std::optional<std::string> BIFFDocument::entryName(size_t entry) const {
    return _texts.resourceName(fileIndex(entry));
}

std::optional<std::string> BIFFDocument::entryText(size_t entry) const {
    const std::optional<uint32_t> n = _texts.indexOfResName(entryName(entry));
    if (!n) return std::nullopt;
    return _texts.stringAtIndex(*n);
}

size_t BIFFDocument::shownCount() const {
    return _indices ? _indices->size() : entryCount();
}

uint32_t BIFFDocument::shownEntry(size_t row) const {
    return _indices ? (*_indices)[row] : static_cast<uint32_t>(row);
}

void BIFFDocument::doSearch(const QString &text) {
    const bool changed = text != _searchText;
    _searchText = text;
    if (changed) applySearch();
}

void BIFFDocument::applySearch() {
    if (!_data) return;
    const bool hadFilter = _indices.has_value();
    _indices.reset();
    if (!_searchText.isEmpty()) {
        _indices.emplace();
        const browse::SearchQuery query(_searchText);
        for (size_t i = 0; i < entryCount(); ++i)
            if (_texts.entryMatches(i, fileIndex(i), query))
                _indices->push_back(static_cast<uint32_t>(i));
    }
    if (_searchText.isEmpty() && !hadFilter) return;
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
        const std::optional<std::string> name = entryName(*_selected);
        if (!name || name->empty()) {
            text = QString();
        } else if (const std::optional<uint32_t> n = _texts.indexOfResName(name); !n) {
            text = QString();
        } else if (const std::optional<std::string> s = _texts.stringAtIndex(*n)) {
            text = QString::fromStdString(*s);
        }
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
    ACMRenderer::Made renderer =
        ACMRenderer::initWithData(_data->dataAtIndex(static_cast<uint32_t>(i)));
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
    if (i < 0) return base::Failure("no sound is selected");
    ACMRenderer::Made renderer =
        ACMRenderer::initWithData(_data->dataAtIndex(static_cast<uint32_t>(i)));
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
