#pragma once

// The document of one BIFF archive: a table of its sound entries (position, file index, size,
// name, text) that a search text filters, the text of the selected entry, and the transport
// controls of the player base, which play the selected entry.
//
// The archive is read whole when the document opens. The names come from the game's KEY index
// and the texts from its string table, which a loader thread parses meanwhile; a one-second
// timer re-applies the search, reloads the table and shows the progress until both are parsed
// (an index or table the game lacks counts as parsed). The loader holds what it parses and
// nothing of the document, so the document may go while it runs.

#include "archives/biff_data.h"
#include "archives/parse_progress.h"
#include "ui/acm_document_common.h"
#include "ui/biff_entry_texts.h"
#include "ui/biff_table_view.h"

#include <QPointer>
#include <QString>

#include <cstdint>
#include <functional>
#include <future>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class KEYData;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QProgressBar;
class QTimer;
class TLKData;

class BIFFDocument : public ACMDocumentCommon,
                     public BIFFTableDataSource,
                     public BIFFTableDelegate {
    Q_OBJECT

public:
    BIFFDocument();
    ~BIFFDocument() override;

    // The archive from the file's bytes (the type is not looked at). Fails with code -4 when it
    // lists no sound entries: the localized "__NO_SOUNDS__" is the reason, followed by what the
    // reader found wrong (not an archive, a block that does not inflate), if anything.
    bool readData(const base::Bytes &data, const QString &type,
                  std::optional<ui::Error> *error) override;
    QString windowNibName() const override { return QStringLiteral("BIFFDocument"); }
    // The base's steps, then the double-click action and the "defaultLoopBIFF" loop switch.
    void windowControllerDidLoadNib(ACMWindow *windowController) override;
    // Stops the timer and lets the renderer go; a running loader finishes on its own.
    void windowWillClose(ACMWindow *window) override;
    // Export AIFF… needs exactly one selected row.
    bool validateMenuItem(QAction *item) override;

    // The loader: parses the KEY index, then the string table, unless already parsed; before
    // each parse it calls beforeParse (when set) with the reader about to parse.
    using LoaderStep = std::function<void(const ParseProgress &reader)>;
    static void _auxLoadData(KEYData *key, TLKData *tlk, const LoaderStep &beforeParse = {});
    // What every loader started from now on calls before each parse: a test holds the loader
    // there. Main thread only; each loader keeps the one set when it started.
    static void setLoaderStep(LoaderStep step);
    // Every second while loading: search again, reload, show the selected text and the
    // progress; once the archive is read, selects row 0 the first time.
    void _timerAction(QObject *sender);

    int64_t numberOfRowsInTableView(QTableView *tableView) override;
    std::optional<QString> tableViewObjectValueForTableColumn(QTableView *tableView,
                                                              const QString &identifier,
                                                              int64_t row) override;
    bool tableViewShouldEditTableColumn(QTableView *, const QString &, int64_t) override {
        return false;
    }
    // Shows the text of the entry when exactly one row is selected.
    void tableViewSelectionDidChange(QObject *notification) override;

    // The search field's action: filters by its text, ignoring case and diacritics.
    void doSearch(QObject *sender);
    void doubleClick(QObject *sender);
    // Plays the selected entry from its start.
    void _tableReturn(QObject *sender) override;
    // The start/stop button: plays and pauses the renderer, made for the selected entry when
    // there is none yet.
    void startStop(QObject *sender) override;
    // The space bar: a newly selected entry starts from its beginning, the entry already made
    // pauses or resumes.
    void windowDidReceiveSpace(QObject *sender) override;

    // A renderer exists or a row is selected.
    bool canPlay() const override;
    // The played entry's name (its file index without one) and text.
    QString soundTitle() const override;
    QString soundComment() const override;

    // A renderer over the selected entry's bytes; without a selection, or when the entry cannot be
    // decoded, why not.
    ACMRenderer::Made copyRendererForAIFFExport() override;
    // "<archive>-<name>.aiff", "<archive>-<file index>.aiff" without a name, "<archive>.aiff"
    // without a selection.
    QString AIFFFilename() override;

    // Ready once the loader thread has ended; invalid before a successful read.
    std::shared_future<void> loaderEnded() const { return _loaderEnded; }

    // The position returned by indexAtIndex for a row past the filter.
    static constexpr int64_t kNotFound = std::numeric_limits<int64_t>::max();

protected:
    void connectLayout(QWidget *content) override;

    // The entry position that a table row shows; kNotFound past the rows.
    int64_t _entryForRow(int64_t row) const;
    // The entry of the selected row; -1 when no row is selected.
    int64_t _selectedEntry() const;
    // Replaces the renderer by one over entry i, with the window's volume and loop switch; when
    // the entry cannot be decoded there is none, and the state text says why.
    void _makeRendererForEntry(int64_t i);
    // Entry i by its name, or its file index when it has none.
    QString _entryTitle(int64_t i) const;
    // "<entry> cannot be played. <why>", localized.
    QString _cannotPlay(int64_t i, const base::Failure &why) const;
    // The string-table text of entry i: empty without a name or a text; none while the name's
    // text is not parsed yet.
    std::optional<QString> _textOfEntry(int64_t i) const;
    void _stopTimer();

    std::unique_ptr<BIFFData> _data;
    QPointer<QTimer> _timer;
    KEYData *_key = nullptr;       // owned by its registry
    std::shared_ptr<TLKData> _tlk; // shared with its registry
    // The search filter: ascending entry positions; none shows every entry.
    std::optional<std::vector<uint32_t>> _indices;
    QPointer<BIFFTableView> _table;
    QPlainTextEdit *_text = nullptr;
    QLineEdit *_search = nullptr;
    QProgressBar *_loadProgress = nullptr;
    QLabel *_stateText = nullptr; // what the last play request found; hidden when empty
    int64_t _lastSelectedRow = -1;
    bool _didSelect = false;
    int64_t _rendererEntry = -1; // the entry the renderer plays

private:
    static LoaderStep &loaderStep();

    BIFFEntryTexts _texts;
    QString _shownText; // what _text shows
    std::shared_future<void> _loaderEnded;
};

// Makes BIFFDocument the class of the archive type ("__BIFF__") in the shared document
// controller.
void registerBIFFDocument();
