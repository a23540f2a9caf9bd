/*
 * Builds the application's own menus and preferences window once and lends the same menu objects
 * to each player window that opens. The constructor wires the actions and subscribes to
 * documentOpened; start() then replaces the localization keys in the titles and makes the media
 * player, and openLaunchFiles() opens the first documents. Files from the launch, from a drop and
 * from the recent menu all take one path: openFiles() hands them to the shared document
 * controller, whose signal leads back to adopt().
 */
#include "ui/app_controller.h"

#include "base/log.h"
#include "bundle/resources.h"
#include "event_loop/notification_timer.h"
#include "localization/parlandi.h"
#include "localization/qt_translations.h"
#include "settings/user_settings.h"
#include "ui/acm_document_common.h"
#include "ui/acm_document_controller.h"
#include "ui/distinct_names.h"
#include "ui/document_controller.h"
#include "ui/mpris_player.h"
#include "ui/player_window.h"
#include "ui/preferences_window.h"

#include <QApplication>
#include <QDBusConnection>
#include <QDir>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>

namespace {

std::unique_ptr<QMenu> makeMenu(const char *title) {
    auto menu = std::make_unique<QMenu>();
    menu->setTitle(QString::fromLatin1(title));
    return menu;
}

void openFiles(const QStringList &files) {
    ui::DocumentController::shared().openFiles(files);
}

} // namespace

AppController::AppController()
    : _preferencesWindow(std::make_unique<PreferencesWindow>()),
      _recentMenu(makeMenu("__MENU_OPEN_RECENT__")), _editMenu(makeMenu("__MENU_EDIT__")),
      _helpMenu(makeMenu("__MENU_HELP__")),
      _openGame(new QAction(QStringLiteral("__MENU_OPEN_GAME__"), this)) {
    QAction *preferences = _editMenu->addAction(QStringLiteral("__MENU_PREFERENCES__"));
    preferences->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Comma));
    // The role is given outright because Qt would otherwise guess it from the item's text, which
    // is a localization key here and a translated word later. It matters where the platform has an
    // application menu, as macOS does.
    preferences->setMenuRole(QAction::PreferencesRole);
    connect(preferences, &QAction::triggered, this, &AppController::showPreferences);

    QAction *about = _helpMenu->addAction(QStringLiteral("__MENU_ABOUT__"));
    about->setMenuRole(QAction::AboutRole);
    connect(about, &QAction::triggered, this, &AppController::showAbout);

    _openGame->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_O));
    // The parent is looked up when the action fires, so the dialog belongs to whichever window is
    // active then, or to none.
    connect(_openGame, &QAction::triggered, this,
            [] { ACMDocumentController::runOpenGameDialog(QApplication::activeWindow()); });

    // Qt menus hide their items' tooltips by default; here they carry the full path behind each
    // short title.
    _recentMenu->setToolTipsVisible(true);
    // Built as it opens, never from one of its own items: the item that fires must stay.
    connect(_recentMenu.get(), &QMenu::aboutToShow, this,
            &AppController::rebuildRecentDocumentsMenu);
    rebuildRecentDocumentsMenu();

    ACMDocumentController::install();
    connect(&ui::DocumentController::shared(), &ui::DocumentController::documentOpened, this,
            &AppController::adopt);
}

AppController::~AppController() = default;

void AppController::start() {
    // A defaults resource that is absent or unreadable is only logged, and the start goes on
    // without it.
    const QString defaults = bundle::resourcePath(QStringLiteral("defaults"), "plist");
    if (defaults.isNull())
        base::log("WARNING: there is no defaults resource in %s",
                  qPrintable(bundle::resourceDir()));
    else if (const base::Status read =
                 settings::UserSettings::shared().registerDefaultsFromFile(defaults);
             !read)
        base::log("WARNING: can't read the defaults resource: %s",
                  read.failure().message().c_str());
    event_loop::installNotificationTimer();
    settings::installPreferredLanguagesProvider();
    localization::installQtTranslations();

    Parlandi &parlandi = Parlandi::sharedParlandi();
    for (QMenu *menu : {_recentMenu.get(), _editMenu.get(), _helpMenu.get()})
        parlandi.localizeMenu(menu);
    // This action sits in none of the three menus, since adopt() puts it straight into a File
    // menu, so the loop above does not reach it.
    _openGame->setText(parlandi.copyLocalizedTitle(_openGame->text()));
    parlandi.localizeWindow(_preferencesWindow.get());
    _mediaPlayer = std::make_unique<MprisPlayer>(QDBusConnection::sessionBus());
}

void AppController::openLaunchFiles(const QStringList &files) {
    openFiles(files);
    // Asked right after opening: with two files named and one refused, one document is there and
    // the launch counts as a success.
    if (!files.isEmpty()) {
        // The message saying why is the last window; the program ends when it closes.
        _launchFailed = ui::DocumentController::shared().documents().empty();
        return;
    }
    if (!ACMDocumentController::runOpenDialog(nullptr)) ui::DocumentController::shared().quit();
}

void AppController::showPreferences() {
    // show() alone does nothing for a window that is already open behind others; raise() restacks
    // it and activateWindow() asks for the focus.
    _preferencesWindow->show();
    _preferencesWindow->raise();
    _preferencesWindow->activateWindow();
}

void AppController::showAbout() {
    Parlandi &parlandi = Parlandi::sharedParlandi();
    QMessageBox::about(
        QApplication::activeWindow(), parlandi.copyLocalizedTitle("__MENU_ABOUT__"),
        parlandi.copyLocalizedTitle("__APPNAME__\n__ABOUT_VERSION__\n\n__APP_DESCRIPTION__"));
}

// Runs for each opened document. One whose window is not a PlayerWindow is left alone entirely: no
// menus, no entry in the recent files, no media keys.
void AppController::adopt(ui::Document *document) {
    auto *player = qobject_cast<ACMDocumentCommon *>(document);
    auto *window = player ? qobject_cast<PlayerWindow *>(player->window()) : nullptr;
    if (!window) return;
    connect(window, &ACMWindow::filesDropped, this, &openFiles);

    // Open Game and Open Recent after Open, Edit before Controls, Help last.
    ui::DocumentMenus &menus = window->menus();
    const QList<QAction *> items = menus.fileMenu()->actions();
    const qsizetype open = items.indexOf(menus.openAction());
    // Both insertions below go before the action that followed Open, so they keep their order:
    // Open, Close becomes Open, Open Game, Open Recent, Close. When Open is the last item this is
    // null, and Qt appends instead.
    QAction *afterOpen = open + 1 < items.size() ? items[open + 1] : nullptr;
    menus.fileMenu()->insertAction(afterOpen, _openGame);
    // Inserting a menu does not pass its ownership, so the one object can hang in several windows
    // and stays the controller's.
    menus.fileMenu()->insertMenu(afterOpen, _recentMenu.get());
    window->menuBar()->insertMenu(menus.controlsMenu()->menuAction(), _editMenu.get());
    window->menuBar()->addMenu(_helpMenu.get());

    ACMDocumentController::addRecentFile(document->filePath());
    // Null until start() has run; a document opened earlier is not offered.
    if (_mediaPlayer) _mediaPlayer->adopt(player);
}

void AppController::rebuildRecentDocumentsMenu() {
    _recentMenu->clear();
    const QStringList paths = ACMDocumentController::recentFiles();
    // One title per path in the same order, so the index i serves both lists.
    const QStringList titles = ui::distinctNames(paths);
    for (qsizetype i = 0; i < paths.size(); ++i) {
        const QString &path = paths[i];
        // Qt reads a single ampersand as a shortcut mark and would swallow it; doubled, "Q&A.acm"
        // shows as written.
        QAction *item =
            _recentMenu->addAction(QString(titles[i]).replace(u'&', QStringLiteral("&&")));
        item->setToolTip(QDir::toNativeSeparators(path));
        // The lambda keeps its own copy of the path, because the list it comes from ends with this
        // call.
        connect(item, &QAction::triggered, this, [path] { openFiles({path}); });
    }
    _recentMenu->addSeparator();
    QAction *clear = _recentMenu->addAction(
        Parlandi::sharedParlandi().copyLocalizedTitle("__MENU_CLEAR_RECENT__"));
    clear->setEnabled(!paths.isEmpty());
    // Only the stored list is cleared here; the items themselves go when the menu is next opened
    // and rebuilt.
    connect(clear, &QAction::triggered, this, [] { ACMDocumentController::clearRecentFiles(); });
}
