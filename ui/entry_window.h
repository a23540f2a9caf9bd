#pragma once

// The base of the windows that list a catalog's entries (the archive browser's, the game's): the
// controls every such window has, bound to its EntryDocument. The search field searches as the
// user types; Return, Enter and a double-click in the table play; the text view shows the
// selected entry's text, the indicator the loading progress (hidden once complete), the state line
// why the last play found nothing to play. The document's loader starts once the window has been
// painted, and the first row is selected as soon as there is one (once); the table has the focus,
// so that arrows and Return work at once.
//
// The selection belongs to the entries, not to the rows: when the entries shown change, the
// entries that are still shown stay selected (the current one stays current), the others are no
// longer selected. Every change of the selection is told to the document.

#include "ui/player_window.h"

class BIFFTableView;
class EntryDocument;
class EntryTableModel;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QProgressBar;

class EntryWindow : public PlayerWindow {
    Q_OBJECT

public:
    explicit EntryWindow(EntryDocument &document);
    ~EntryWindow() override;

protected:
    // The controls of the subclass's form; the table shows the model.
    struct Controls {
        QLineEdit *search = nullptr;
        BIFFTableView *table = nullptr;
        EntryTableModel *model = nullptr;
        QPlainTextEdit *text = nullptr;
        QProgressBar *loadProgress = nullptr;
        QLabel *stateText = nullptr;
        TransportPanel *transport = nullptr;
    };
    // Binds the controls to the document, then makes the content the window's (setContent).
    void setEntryContent(QWidget *content, const Controls &controls);

private:
    void showEntries();
    void tellSelection();
    void showLoadProgress(double fraction);

    EntryDocument &_document;
    Controls _controls;
    bool _didSelect = false; // the first row was selected
    bool _restoringSelection = false;
};
