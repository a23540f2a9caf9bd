#pragma once

// The application's side of the document framework: which document class opens which type, the
// Open dialog, and the recently opened files (File > Open Recent). Main thread only.

#include <QString>
#include <QStringList>

class QWidget;

class ACMDocumentController {
public:
    // Makes the shared document controller the application's: ACMDocument for "__ACM__",
    // "__WAV__" and "__MUS__", BIFFDocument for "__BIFF__", GameDocument for "__GAME__", and this
    // Open dialog.
    static void install();

    // The Open dialog's name filters: every file the application plays first, then each kind on
    // its own, then all files.
    static QStringList openDialogFilters();
    // The Open command: the document controller's Open dialog, modal to parent, then every chosen
    // file opens. False when it was cancelled.
    static bool runOpenDialog(QWidget *parent);
    // The Open Game command: the Open dialog for a folder, modal to parent, whose game then opens.
    // False when it was cancelled.
    static bool runOpenGameDialog(QWidget *parent);

    // The files opened last, newest first, at most kMaximumRecentFiles, kept in the user's
    // settings under "RecentDocuments".
    static constexpr int kMaximumRecentFiles = 10;
    static QStringList recentFiles();
    // Moves the file (as an absolute path) to the front of the list.
    static void addRecentFile(const QString &path);
    static void clearRecentFiles();
};
