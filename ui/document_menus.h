#pragma once

// The menus every document window carries in its menu bar: File (Open…, Close, Export AIFF…,
// Quit) and Controls (Play/Pause, Rewind, Loop), localized. Open, Close and Quit are connected
// here (to the document controller and the window); the window's class connects the others to
// its document.

class QAction;
class QMainWindow;
class QMenu;

namespace ui {

class DocumentMenus {
public:
    explicit DocumentMenus(QMainWindow &window);

    QMenu *fileMenu() const { return _fileMenu; }
    QMenu *controlsMenu() const { return _controlsMenu; }

    QAction *openAction() const { return _open; }
    QAction *closeAction() const { return _close; }
    QAction *exportAction() const { return _export; }
    QAction *quitAction() const { return _quit; }
    QAction *playPauseAction() const { return _playPause; }
    QAction *rewindAction() const { return _rewind; }
    QAction *loopAction() const { return _loop; }

private:
    QMenu *_fileMenu = nullptr;
    QMenu *_controlsMenu = nullptr;
    QAction *_open = nullptr, *_close = nullptr, *_export = nullptr, *_quit = nullptr;
    QAction *_playPause = nullptr, *_rewind = nullptr, *_loop = nullptr;
};

} // namespace ui
