#pragma once

// The base of the documents that list a catalog's sounds in a table and play the selected one
// through the player base's transport: the archive browser (BIFFDocument) and the game window's
// document (GameDocument). It holds the selection the window made and the text shown for it, and
// the play rules of the archive browser: Return, Enter or a double-click play the selected entry
// from its start, the start/stop button plays and pauses the renderer (made for the selected entry
// when there is none), and the space bar starts a newly selected entry from its beginning and
// pauses or resumes the one already made.
//
// The loop switch starts from "defaultLoopBIFF". A subclass holds the catalog: which entries the
// table shows, their texts and their renderers. Its loader reports from its own thread through
// noteLoaderReport; the main thread then delivers them, once for all that came meanwhile
// (deliverLoadReport).

#include "ui/acm_document_common.h"

#include <QString>

#include <atomic>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

class EntryDocument : public ACMDocumentCommon {
    Q_OBJECT

public:
    EntryDocument();
    ~EntryDocument() override;

    // The entries the table shows, ascending.
    virtual size_t shownCount() const = 0;
    virtual uint32_t shownEntry(size_t row) const = 0;

    // The selection the window made: its entries, and the one that the selected row stands for
    // (the current row when it is selected, else the first); the text view, export and play
    // follow it.
    void setSelection(std::vector<uint32_t> entries, std::optional<uint32_t> selected);
    const std::vector<uint32_t> &selectedEntries() const { return _selection; }
    // The entry the selection acts on; -1 with none.
    int64_t _selectedEntry() const { return _selected ? int64_t{*_selected} : -1; }

    // A renderer exists or an entry is selected.
    bool canPlay() const override;
    // The played entry's title and text.
    QString soundTitle() const override;
    QString soundComment() const override;

    // Exactly one entry selected.
    bool canExport() const override;
    // A renderer over the selected entry; without a selection, or when the entry cannot be
    // played, why not.
    ACMRenderer::Made copyRendererForAIFFExport() override;

public slots:
    // Starts the catalog's loader, once; each of its reports is told by loadProgressed.
    void startLoading();
    // The search field's text: the entries shown are those it finds.
    virtual void doSearch(const QString &text) = 0;
    // Return or Enter in the table, or a double-click: plays the selected entry from its start.
    virtual void _tableReturn();
    // The start/stop button: plays and pauses the renderer, made for the selected entry when
    // there is none yet.
    void startStop() override;
    // The space bar: a newly selected entry starts from its beginning, the entry already made
    // pauses or resumes.
    void spaceBarReleased() override;
    // The renderer goes; a running loader finishes on its own.
    void closing() override;

signals:
    // The entries shown changed (a search, or entries, names and texts that arrived).
    void shownEntriesChanged();
    // Names and texts arrived: every shown cell may read differently.
    void entryTextsChanged();
    // A report of the loader: loading has come that far, 0.0 to 1.0.
    void loadProgressed(double fraction);
    // The text of the selected entry.
    void entryTextChanged(const QString &text);
    // The window made another selection.
    void selectionChanged();
    // On the loader's thread: something has come (delivered on the main thread, queued).
    void loaderReported();

protected:
    // Entry i by name (or what stands for one), and its text.
    virtual QString _entryTitle(int64_t i) const = 0;
    virtual std::optional<std::string> entryText(size_t entry) const = 0;
    // The text the window shows for a selected entry: "" when there is none; none while it is not
    // known yet.
    virtual std::optional<std::string> selectedText(uint32_t entry) const = 0;
    // A new renderer over entry i, or why there is none.
    virtual ACMRenderer::Made rendererForEntry(size_t i) = 0;
    // Starts the catalog's loader, which calls changed on its thread after each step.
    virtual void startLoader(std::function<void()> changed) = 0;
    // On the main thread, once for every report the loader made meanwhile.
    virtual void deliverLoadReport() = 0;

    // Replaces the renderer by one over entry i, with the document's volume and loop switch;
    // when the entry cannot be played there is none, and the state text says why.
    void _makeRendererForEntry(int64_t i);
    // The renderer goes when it plays entry i (a sound that changed): the next play makes anew.
    void forgetRendererOf(int64_t i);
    void showSelectedText();

    // The entry whose Return, double-click or space bar made the renderer last; -1 before.
    int64_t _lastSelectedRow = -1;
    int64_t _rendererEntry = -1; // the entry the renderer plays

private:
    void takeLoadReport();

    std::vector<uint32_t> _selection;
    std::optional<uint32_t> _selected;
    QString _shownText; // the text view's
    std::atomic<bool> _reportPending{false};
};
