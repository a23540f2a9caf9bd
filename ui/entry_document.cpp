/*
 * Turns the window's selection into the text shown, the export state and the renderer that plays.
 * A new selection leaves the current renderer alone: the start/stop button goes on with it, while
 * Return or the space bar replaces it by one for the selected entry. _rendererEntry names the
 * entry being played and _lastSelectedRow the one the space bar compares with, so both can differ
 * from the selection. Reports of the loader cross from its thread to the main thread through a
 * queued signal.
 */
#include "ui/entry_document.h"

#include "file_names/file_names.h"
#include "settings/user_settings.h"
#include "ui/error.h"

#include <cmath>

namespace {

// "defaultLoopBIFF" truncated toward zero; looping when its low 8 bits are not all zero.
bool loopsByDefault(float setting) {
    // 256.7 becomes 256, whose low 8 bits are zero, so no looping; 0.9 becomes 0, likewise; -1 has
    // all bits set and loops.
    const double whole = std::trunc(static_cast<double>(setting));
    // The negated test also catches NaN, and the limit keeps the cast within int64_t.
    if (!(std::fabs(whole) < 9.0e18)) return false;
    return (static_cast<int64_t>(whole) & 0xff) != 0;
}

} // namespace

EntryDocument::EntryDocument() {
    setLoopSwitch(loopsByDefault(settings::UserSettings::shared().floatValue("defaultLoopBIFF")));
    connect(this, &EntryDocument::loaderReported, this, &EntryDocument::takeLoadReport,
            Qt::QueuedConnection);
}

EntryDocument::~EntryDocument() = default;

void EntryDocument::startLoading() {
    // On the loader's thread after each step; the main thread delivers what arrived meanwhile.
    startLoader([this] {
        // Only the first report since the last delivery emits, so a fast loader does not fill the
        // event queue.
        if (!_reportPending.exchange(true)) emit loaderReported();
    });
}

void EntryDocument::takeLoadReport() {
    // Cleared before delivering, so that a report made during the delivery queues another one.
    _reportPending = false;
    deliverLoadReport();
}

void EntryDocument::setSelection(std::vector<uint32_t> entries, std::optional<uint32_t> selected) {
    const bool couldExport = canExport();
    _selection = std::move(entries);
    _selected = selected;
    showSelectedText();
    if (canExport() != couldExport) noteCanExportChanged();
    emit transportChanged(); // so may canPlay
    emit selectionChanged();
}

void EntryDocument::showSelectedText() {
    std::optional<QString> text;
    if (_selection.empty()) {
        text = QString();
    } else if (_selection.size() == 1 && _selected) {
        if (const std::optional<std::string> s = selectedText(*_selected))
            text = QString::fromStdString(*s);
    }
    // Not known yet, or several selected: the text stays. Rewriting the same text would drop
    // what the user selected in it.
    if (!text || *text == _shownText) return;
    _shownText = *text;
    emit entryTextChanged(_shownText);
}

void EntryDocument::_makeRendererForEntry(int64_t i) {
    if (_renderer) {
        _renderer->stop();
        setRenderer(nullptr);
    }
    ACMRenderer::Made renderer = rendererForEntry(static_cast<size_t>(i));
    // Success clears the message an earlier entry may have left.
    setStateText(renderer ? QString() : ui::cannotPlayText(_entryTitle(i), renderer.failure()));
    if (!renderer) return;
    _rendererEntry = i;
    setRenderer(std::move(renderer).value());
}

void EntryDocument::forgetRendererOf(int64_t i) {
    if (!_renderer || _rendererEntry != i) return;
    _renderer->stop();
    setRenderer(nullptr);
    showPlayImages();
    _rendererEntry = -1;
    // With no last row, the space bar makes a new renderer even for the same entry.
    _lastSelectedRow = -1;
}

bool EntryDocument::canPlay() const {
    return _renderer || _selectedEntry() >= 0;
}

QString EntryDocument::soundTitle() const {
    return _renderer ? _entryTitle(_rendererEntry) : QString();
}

QString EntryDocument::soundComment() const {
    if (!_renderer) return {};
    return QString::fromStdString(entryText(static_cast<size_t>(_rendererEntry)).value_or(""));
}

bool EntryDocument::canExport() const {
    return _selection.size() == 1 && _selected;
}

ACMRenderer::Made EntryDocument::copyRendererForAIFFExport() {
    const int64_t i = _selectedEntry();
    if (i < 0) return base::Failure(ui::message("__NO_SOUND_SELECTED__"));
    // A renderer of its own, so exporting leaves the one that plays where it is.
    ACMRenderer::Made renderer = rendererForEntry(static_cast<size_t>(i));
    if (!renderer)
        return base::Failure(
            file_names::toBytes(ui::cannotPlayText(_entryTitle(i), renderer.failure())));
    return renderer;
}

void EntryDocument::_tableReturn() {
    const int64_t i = _selectedEntry();
    if (i < 0) return;
    _makeRendererForEntry(i);
    _lastSelectedRow = i;
    ACMDocumentCommon::startStop();
}

void EntryDocument::startStop() {
    if (!_renderer) {
        const int64_t i = _selectedEntry();
        if (i >= 0) _makeRendererForEntry(i);
    }
    if (_renderer) ACMDocumentCommon::startStop();
}

void EntryDocument::spaceBarReleased() {
    const int64_t i = _selectedEntry();
    if (i >= 0 && i != _lastSelectedRow) {
        _makeRendererForEntry(i);
        _lastSelectedRow = i;
    }
    ACMDocumentCommon::startStop();
}

void EntryDocument::closing() {
    if (!_renderer) return;
    // The delegate is taken off first, so that stopping sends no word to a document that is
    // closing.
    _renderer->setDelegate(nullptr);
    _renderer->stop();
    setRenderer(nullptr);
}
