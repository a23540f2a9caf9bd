#pragma once

// The document of one BIFF archive: the archive's catalog (inputs/archive_catalog.h: its sound
// entries with their position, file index, size, name and text, and the entries a search text
// leaves), and what every entry document holds (ui/entry_document.h): the selection, its text,
// and the transport, which plays the selected entry. Its window is a BIFFDocumentWindow, whose
// table model (BIFFTableModel) shows the entries this document says.
//
// The archive is read whole when the document opens. The names come from the game's KEY index
// and the texts from its string table, which the catalog's loader parses once the window has
// shown (startLoading); its reports reach the main thread (loadProgressed), where the search is
// applied again to the names and texts that arrived. The loader holds what it parses and nothing
// of the document, so the document may go while it runs.

#include "inputs/archive_catalog.h"
#include "ui/catalog_document.h"

#include <QString>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

class BIFFDocument : public CatalogDocument<inputs::ArchiveCatalog> {
    Q_OBJECT

public:
    BIFFDocument();
    ~BIFFDocument() override;

    // The archive's catalog (the type is not looked at). Refused ("__NO_SOUNDS__") when it lists
    // no sound entries, with what the reader found wrong, if anything, as the cause.
    base::Status read(const QString &path, const QString &type) override;

    // The archive's entries, in its file table's order.
    size_t entryCount() const;
    uint32_t fileIndex(size_t entry) const;
    uint32_t entrySize(size_t entry) const;
    // The entry's name from the KEY index; none without one (or before it is parsed).
    std::optional<std::string> entryName(size_t entry) const;

    // Its string-table text (entryText) is the one its name leads to; none without a name, a
    // text, or before parsed. The table shows every entry without a search text, else those
    // whose name or text contains it (ignoring case and diacritics); an entry without a name
    // never matches.

    // "<archive>-<name>.aiff", "<archive>-<file index>.aiff" without a name, "<archive>.aiff"
    // without a selection.
    QString AIFFFilename() const override;

protected:
    // Its loader parses the KEY index, then the string table, unless already parsed; each
    // report searches again over the names and texts that have come.
    void deliverLoadReport() override;
    ACMWindow *createWindow() override;
    ACMRenderer::Made rendererForEntry(size_t i) override;
    SelectionWaveform::Fetch waveformFetch(uint32_t entry) override;
    std::optional<std::string> selectedText(uint32_t entry) const override;
    // Entry i by its name, or its file index when it has none.
    QString _entryTitle(int64_t i) const override;
};

// Makes BIFFDocument the class of the archive type ("__BIFF__") in the shared document
// controller.
void registerBIFFDocument();
