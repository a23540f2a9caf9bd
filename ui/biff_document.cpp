#include "ui/biff_document.h"

#include "file_names/file_names.h"
#include "inputs/reasons.h"
#include "ui/biff_document_window.h"
#include "ui/document_controller.h"
#include "ui/document_types.h"
#include "ui/error.h"

#include <QFileInfo>

BIFFDocument::BIFFDocument() = default;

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

void BIFFDocument::deliverLoadReport() {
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

ACMRenderer::Made BIFFDocument::rendererForEntry(size_t i) {
    return ACMRenderer::initWithData(_catalog->bytes(i));
}

SelectionWaveform::Fetch BIFFDocument::waveformFetch(uint32_t entry) {
    // The archive holds its entries' bytes in memory; the worker only decodes them.
    return [bytes = _catalog->bytes(entry)] { return base::Result<base::Bytes>(bytes); };
}

std::optional<std::string> BIFFDocument::selectedText(uint32_t entry) const {
    return _catalog->selectedText(entry);
}

QString BIFFDocument::_entryTitle(int64_t i) const {
    const std::optional<std::string> name = entryName(static_cast<size_t>(i));
    return name ? QString::fromStdString(*name)
                : QString::number(fileIndex(static_cast<size_t>(i)));
}

QString BIFFDocument::AIFFFilename() const {
    QString b = QFileInfo(filePath()).fileName();
    // Only a dot after the first character starts an extension (".hidden" has none).
    const qsizetype dot = b.lastIndexOf(u'.');
    if (dot > 0) b.truncate(dot);
    if (const int64_t i = _selectedEntry(); i >= 0) b += u'-' + _entryTitle(i);
    return b + QStringLiteral(".aiff");
}

void registerBIFFDocument() {
    ui::DocumentController::shared().registerDocumentClass(
        ui::kBIFFType, [] { return std::make_unique<BIFFDocument>(); });
}
