#pragma once

// The document of one BIFF archive: the archive's catalog (inputs/archive_catalog.h: its sound
// entries with their position, file index, size, name and text, and the entries a search text
// leaves), the selected entries and their text, and the player base's transport, which plays the
// selected entry. Its window is a BIFFDocumentWindow, whose table model (BIFFTableModel) shows
// the entries this document says.
//
// The archive is read whole when the document opens. The names come from the game's KEY index
// and the texts from its string table, which the catalog's loader parses once the window has
// shown (startLoading); its reports reach the main thread (loadProgressed), where the search is
// applied again to the names and texts that arrived. The loader holds what it parses and nothing
// of the document, so the document may go while it runs.

#include "inputs/archive_catalog.h"
#include "ui/acm_document_common.h"

#include <QString>

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class BIFFDocument : public ACMDocumentCommon {
    Q_OBJECT

public:
    BIFFDocument();
    ~BIFFDocument() override;

    // The archive's catalog (the type is not looked at). Refused ("__NO_SOUNDS__") when it lists
    // no sound entries, with what the reader found wrong, if anything, as the cause.
    base::Status read(const QString &path, const QString &type) override;

    // Starts the catalog's loader, once: it parses the KEY index, then the string table, unless
    // already parsed. Each of its reports is told by loadProgressed.
    void startLoading();
    // How much of the KEY index and the string table is parsed, 0.0 to 1.0 (the catalog's).
    double loadProgress() const;

    // The archive's entries, in its file table's order.
    size_t entryCount() const;
    uint32_t fileIndex(size_t entry) const;
    uint32_t entrySize(size_t entry) const;
    // The entry's name from the KEY index; none without one (or before it is parsed).
    std::optional<std::string> entryName(size_t entry) const;
    // The string-table text its name leads to; none without a name, a text, or before parsed.
    std::optional<std::string> entryText(size_t entry) const;

    // The entries the table shows, ascending: every entry without a search text, else those
    // whose name or text contains it (ignoring case and diacritics); an entry without a name
    // never matches.
    size_t shownCount() const;
    uint32_t shownEntry(size_t row) const;

    // The selection the window made: its entries, and the one that the selected row stands for
    // (the current row when it is selected, else the first); the text view, export and play
    // follow it.
    void setSelection(std::vector<uint32_t> entries, std::optional<uint32_t> selected);
    const std::vector<uint32_t> &selectedEntries() const { return _selection; }
    // The entry the selection acts on; -1 with none.
    int64_t _selectedEntry() const { return _selected ? int64_t{*_selected} : -1; }

    // A renderer exists or an entry is selected.
    bool canPlay() const override;
    // The played entry's name (its file index without one) and text.
    QString soundTitle() const override;
    QString soundComment() const override;

    // Exactly one entry selected.
    bool canExport() const override;
    // A renderer over the selected entry's bytes; without a selection, or when the entry cannot be
    // decoded, why not.
    ACMRenderer::Made copyRendererForAIFFExport() override;
    // "<archive>-<name>.aiff", "<archive>-<file index>.aiff" without a name, "<archive>.aiff"
    // without a selection.
    QString AIFFFilename() const override;

public slots:
    // The search field's text.
    void doSearch(const QString &text);
    // Return or Enter in the table, or a double-click: plays the selected entry from its start.
    void _tableReturn();
    // The start/stop button: plays and pauses the renderer, made for the selected entry when
    // there is none yet.
    void startStop() override;
    // The space bar: a newly selected entry starts from its beginning, the entry already made
    // pauses or resumes.
    void spaceBarReleased() override;
    // The renderer goes; a running loader finishes on its own.
    void closing() override;

signals:
    // The entries shown changed (a search, or names that arrived).
    void shownEntriesChanged();
    // Names and texts arrived: every shown cell may read differently.
    void entryTextsChanged();
    // A report of the loader: the KEY index and string table are loaded that far.
    void loadProgressed(double fraction);
    // The text of the selected entry.
    void entryTextChanged(const QString &text);
    // On the loader's thread: something has come (delivered on the main thread, queued).
    void loaderReported();

protected:
    ACMWindow *createWindow() override;

    // Replaces the renderer by one over entry i, with the document's volume and loop switch;
    // when the entry cannot be decoded there is none, and the state text says why.
    void _makeRendererForEntry(int64_t i);
    // Entry i by its name, or its file index when it has none.
    QString _entryTitle(int64_t i) const;

    std::unique_ptr<inputs::ArchiveCatalog> _catalog;
    // The entry whose Return, double-click or space bar made the renderer last; -1 before.
    int64_t _lastSelectedRow = -1;
    int64_t _rendererEntry = -1; // the entry the renderer plays

private:
    // On the main thread, once for every report the loader made meanwhile.
    void deliverLoadReport();
    void showSelectedText();

    std::vector<uint32_t> _selection;
    std::optional<uint32_t> _selected;
    QString _shownText; // the text view's
    std::atomic<bool> _reportPending{false};
};

// Makes BIFFDocument the class of the archive type ("__BIFF__") in the shared document
// controller.
void registerBIFFDocument();
