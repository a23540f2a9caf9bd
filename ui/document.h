#pragma once

// The base of every document: one file, read once, shown in one window of its own class. The
// document holds what it read and its state; its window shows them and hands the user's actions
// to it, connected by signals and slots. The document controller (document_controller.h) makes
// documents by type, asks them to read, makes their window and forgets them when the window
// closes:
//
//   1. read(path, type); on failure the controller tells the user why and stops.
//   2. makeWindow(): the window, with its menus, connected to the document.
//   3. The window shows. When it has closed, the controller drops the document, which is deleted
//      (with its window) from the event loop.

#include "base/bytes.h"
#include "base/result.h"
#include "ui/acm_window.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

namespace ui {

class Document : public QObject {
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
    // The file's name.
    QString displayName() const;
    // Every path that opens this document again instead of another: its file, and for a document
    // that more than one file stands for, those too.
    virtual QStringList openedPaths() const { return {_filePath}; }

    // A class overrides the one it reads by. The base read reads the whole file and hands its
    // bytes to readData; the base readData refuses. A refusal says why (error.h tells the user).
    virtual base::Status read(const QString &path, const QString &type);
    virtual base::Status readData(const base::Bytes &data, const QString &type);

    // The document's window, connected to it; owned by the document. Null until made, and once
    // it is gone.
    ACMWindow *window() const { return _window; }

public slots:
    // Closes the window, which ends the document.
    void close();

protected:
    // A new window for this document, of the document's own window class.
    virtual ACMWindow *createWindow() = 0;

private:
    friend class DocumentController;
    ACMWindow *makeWindow();

    QString _filePath;
    QString _fileType;
    QPointer<ACMWindow> _window;
};

} // namespace ui
