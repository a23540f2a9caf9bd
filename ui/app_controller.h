#pragma once

// The application shell. Made once at start with the application's menus and the preferences
// window; start() then registers the settings' defaults and localizes both. Every document
// window that opens gets the application's menus (File > Open Game… and Open Recent, Edit >
// Preferences…, Help > About) and opens the files dropped on it; each file that opens joins Open
// Recent, and its document is offered to media keys and the desktop's sound menu (MprisPlayer).

#include <QObject>
#include <QStringList>

#include <memory>

class MprisPlayer;
class PreferencesWindow;
class QAction;
class QMenu;

namespace ui {
class Document;
}

class AppController : public QObject {
    Q_OBJECT

public:
    AppController();
    ~AppController() override;

    // Defaults from the resource "defaults.plist" first, then the notification timer and the
    // preferred languages, then the menus and the preferences window are localized.
    void start();

    // Opens the files named on the command line. With none, the Open dialog; when it is
    // cancelled, the application ends.
    void openLaunchFiles(const QStringList &files);
    // What the program's exit status is to say once the event loop has ended: 1 when files were
    // named at launch and none of them opened, else 0.
    int exitStatus() const { return _launchFailed ? 1 : 0; }

    void showPreferences();
    void showAbout();

    PreferencesWindow *preferencesWindow() const { return _preferencesWindow.get(); }
    QMenu *recentDocumentsMenu() const { return _recentMenu.get(); }
    QMenu *editMenu() const { return _editMenu.get(); }
    QMenu *helpMenu() const { return _helpMenu.get(); }
    QAction *openGameAction() const { return _openGame; }
    // On the session bus from start() on (when there is one).
    MprisPlayer *mediaPlayer() const { return _mediaPlayer.get(); }

private:
    void adopt(ui::Document *document);
    void rebuildRecentDocumentsMenu();

    std::unique_ptr<PreferencesWindow> _preferencesWindow;
    std::unique_ptr<QMenu> _recentMenu;
    std::unique_ptr<QMenu> _editMenu;
    std::unique_ptr<QMenu> _helpMenu;
    QAction *_openGame; // a child
    std::unique_ptr<MprisPlayer> _mediaPlayer;
    bool _launchFailed = false;
};
