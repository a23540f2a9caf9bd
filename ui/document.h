#pragma once

// The base of every document: one file, read once, shown in one window (ACMWindow) built from
// a named layout. The document controller (document_controller.h) makes documents by type,
// asks them to read, builds their window and forgets them when the window closes:
//
//   1. read(path, type, error); on failure the controller shows the error and stops.
//   2. A window with the standard menus; the layout windowNibName() is built into it.
//   3. connectLayout(content): the document's control fields and actions are connected.
//   4. The document becomes the window's delegate; windowControllerDidLoadNib(window).
//   5. The window shows. Its notices arrive as WindowDelegate calls; after windowWillClose the
//      controller drops the document, which is deleted (with its window) from the event loop.

#include "base/bytes.h"
#include "ui/acm_window.h"
#include "ui/document_menus.h"
#include "ui/error.h"
#include "ui/window_delegate.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <optional>

class QAction;

namespace ui {

class Document : public QObject, public WindowDelegate {
    Q_OBJECT

public:
    Document();
    ~Document() override;

    // The file the document was read from and the type name it was read as; set before the
    // read starts.
    const QString &filePath() const { return _filePath; }
    void setFilePath(const QString &path) { _filePath = path; }
    const QString &fileType() const { return _fileType; }
    void setFileType(const QString &type) { _fileType = type; }
    // The window's title: the file's name.
    QString displayName() const;

    // A class overrides the one it reads by. The base read reads the whole file and
    // hands its bytes to readData (or sets *error to why it could not); the base readData
    // refuses. On failure a document sets *error (when error is not null) to a message that names
    // the file and says why; the controller shows it, or a generic message naming the file when
    // none was set.
    virtual bool read(const QString &path, const QString &type, std::optional<Error> *error);
    virtual bool readData(const base::Bytes &data, const QString &type,
                          std::optional<Error> *error);

    // The name of the registered layout the window is built from (layout_registry.h).
    virtual QString windowNibName() const = 0;
    // Once the window is built, connected and delegated to this document; before it shows.
    virtual void windowControllerDidLoadNib(ACMWindow *windowController);

    // Menu commands. The base handles Close; validateMenuItem enables every item it handles.
    virtual bool respondsToCommand(MenuCommand command) const;
    virtual bool validateMenuItem(QAction *item);
    virtual void performCommand(MenuCommand command, QObject *sender);

    // Null until the window is built, and once it is gone.
    ACMWindow *window() const { return _window; }
    // Closes the window, which ends the document.
    void close();
    // Call when something the menus depend on has changed: every item is validated again.
    void noteStateChanged();

protected:
    // Points the document's control fields at the layout's widgets (by object name, see
    // outlet()) and connects the controls' actions. A subclass runs the base version first.
    virtual void connectLayout(QWidget *content);

    // The widget of type T with that object name below content; null when there is none.
    template <class T> static T *outlet(QWidget *content, const char *name) {
        return content->findChild<T *>(QString::fromLatin1(name));
    }

private:
    friend class DocumentController;
    // Steps 2 to 4 above; false when the layout is unknown.
    bool makeWindow();

    QString _filePath;
    QString _fileType;
    QPointer<ACMWindow> _window;
};

} // namespace ui
