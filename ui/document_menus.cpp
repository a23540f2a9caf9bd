/*
 * Builds the two menus of a document window in its menu bar and connects the commands that need no
 * document. The remaining actions are left unconnected for the window's class, and the titles are
 * put in as keys that are localized at the end.
 */
#include "ui/document_menus.h"

#include "localization/parlandi.h"
#include "ui/document_controller.h"

#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>

namespace ui {
namespace {

// Without a shortcut argument the item gets an empty key sequence, which means no shortcut.
QAction *addItem(QMenu *menu, const char *title, QKeySequence shortcut = {}) {
    QAction *item = menu->addAction(QString::fromLatin1(title));
    item->setShortcut(shortcut);
    return item;
}

} // namespace

DocumentMenus::DocumentMenus(QMainWindow &window) {
    _fileMenu = window.menuBar()->addMenu(QStringLiteral("__MENU_FILE__"));
    _open = addItem(_fileMenu, "__MENU_OPEN__", QKeySequence(Qt::CTRL | Qt::Key_O));
    _close = addItem(_fileMenu, "__MENU_CLOSE__", QKeySequence(Qt::CTRL | Qt::Key_W));
    _export = addItem(_fileMenu, "__MENU_EXPORT_AIFF__", QKeySequence(Qt::CTRL | Qt::Key_E));
    _fileMenu->addSeparator();
    _quit = addItem(_fileMenu, "__MENU_QUIT__", QKeySequence(Qt::CTRL | Qt::Key_Q));
    _controlsMenu = window.menuBar()->addMenu(QStringLiteral("__MENU_CONTROLS__"));
    _playPause = addItem(_controlsMenu, "__MENU_PLAY_PAUSE__");
    _rewind = addItem(_controlsMenu, "__MENU_REWIND__");
    _loop = addItem(_controlsMenu, "__MENU_LOOP__");

    DocumentController &controller = DocumentController::shared();
    QObject::connect(_open, &QAction::triggered, &controller, &DocumentController::runOpenDialog);
    QObject::connect(_quit, &QAction::triggered, &controller, &DocumentController::quit);
    QObject::connect(_close, &QAction::triggered, &window, &QWidget::close);
    // Last, when every item is in the menu bar with its key as title.
    Parlandi::sharedParlandi().localizeMenu(window.menuBar());
}

} // namespace ui
