#include "ui/app_controller.h"

#include "base/log.h"
#include "bundle/resources.h"
#include "event_loop/notification_timer.h"
#include "file_names/file_names.h"
#include "localization/parlandi.h"
#include "localization/qt_translations.h"
#include "settings/user_settings.h"
#include "ui/acm_document_common.h"
#include "ui/acm_document_controller.h"
#include "ui/acm_window.h"
#include "ui/document.h"
#include "ui/document_controller.h"
#include "ui/document_menus.h"
#include "ui/mpris_player.h"
#include "ui/preferences_window.h"

#include <QApplication>
#include <QDBusConnection>
#include <QDir>
#include <QDropEvent>
#include <QFileInfo>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QMimeData>
#include <QUrl>

namespace {

constexpr const char *kAdoptedProperty = "skaldApplicationMenus";

std::unique_ptr<QMenu> makeMenu(const char *title) {
    auto menu = std::make_unique<QMenu>();
    menu->setTitle(QString::fromLatin1(title));
    return menu;
}

// The local files among what is dragged, in their order.
QStringList localFiles(const QMimeData *data) {
    QStringList files;
    if (!data) return files;
    for (const QUrl &url : data->urls())
        if (QString file = file_names::fromFileUrl(url); !file.isNull()) files.append(file);
    return files;
}

void openFiles(const QStringList &files) {
    ui::DocumentController::shared().openFiles(files);
}

} // namespace

AppController::AppController()
    : _preferencesWindow(std::make_unique<PreferencesWindow>()),
      _recentMenu(makeMenu("__MENU_OPEN_RECENT__")), _editMenu(makeMenu("__MENU_EDIT__")),
      _helpMenu(makeMenu("__MENU_HELP__")) {
    QAction *preferences = _editMenu->addAction(QStringLiteral("__MENU_PREFERENCES__"));
    preferences->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Comma));
    preferences->setMenuRole(QAction::PreferencesRole);
    connect(preferences, &QAction::triggered, this,
            [this, preferences] { showPreferences(preferences); });

    QAction *about = _helpMenu->addAction(QStringLiteral("__MENU_ABOUT__"));
    about->setMenuRole(QAction::AboutRole);
    connect(about, &QAction::triggered, this, [this, about] { showAbout(about); });

    _recentMenu->setToolTipsVisible(true);
    // Built as it opens, never from one of its own items: the item that fires must stay.
    connect(_recentMenu.get(), &QMenu::aboutToShow, this,
            &AppController::rebuildRecentDocumentsMenu);
    rebuildRecentDocumentsMenu();

    ACMDocumentController::install();
    qApp->installEventFilter(this);
}

AppController::~AppController() = default;

void AppController::start() {
    const QString defaults = bundle::resourcePath(QStringLiteral("defaults"), "plist");
    if (defaults.isNull() || !settings::UserSettings::shared().registerDefaultsFromFile(defaults))
        base::log("WARNING: can't read the defaults resource in %s",
                  qPrintable(bundle::resourceDir()));
    event_loop::installNotificationTimer();
    settings::installPreferredLanguagesProvider();
    localization::installQtTranslations();

    Parlandi &parlandi = Parlandi::sharedParlandi();
    for (QMenu *menu : {_recentMenu.get(), _editMenu.get(), _helpMenu.get()})
        parlandi.localizeMenu(menu);
    parlandi.localizeWindow(_preferencesWindow.get());
    _mediaPlayer = std::make_unique<MprisPlayer>(QDBusConnection::sessionBus());
}

void AppController::openLaunchFiles(const QStringList &files) {
    openFiles(files);
    if (!files.isEmpty() || applicationShouldOpenUntitledFile()) return;
    if (!ACMDocumentController::openDocument(nullptr))
        ui::DocumentController::shared().terminate(this);
}

void AppController::showPreferences(QObject *) {
    _preferencesWindow->show();
    _preferencesWindow->raise();
    _preferencesWindow->activateWindow();
}

void AppController::showAbout(QObject *) {
    Parlandi &parlandi = Parlandi::sharedParlandi();
    QMessageBox::about(
        QApplication::activeWindow(), parlandi.copyLocalizedTitle("__MENU_ABOUT__"),
        parlandi.copyLocalizedTitle("__APPNAME__\n__ABOUT_VERSION__\n\n__APP_DESCRIPTION__"));
}

bool AppController::eventFilter(QObject *watched, QEvent *event) {
    const QEvent::Type type = event->type();
    if (type != QEvent::Show && type != QEvent::DragEnter && type != QEvent::DragMove &&
        type != QEvent::Drop)
        return false;
    auto *window = qobject_cast<ACMWindow *>(watched);
    if (!window) return false;

    if (type == QEvent::Show) {
        if (!window->property(kAdoptedProperty).toBool()) adoptWindow(window);
        return false;
    }
    auto *drop = static_cast<QDropEvent *>(event);
    const QStringList files = localFiles(drop->mimeData());
    if (files.isEmpty()) return false;
    drop->acceptProposedAction();
    // Opened once the drop is over: a playlist's script may take a moment.
    if (type == QEvent::Drop)
        QMetaObject::invokeMethod(
            this, [files] { openFiles(files); }, Qt::QueuedConnection);
    return true;
}

void AppController::adoptWindow(ACMWindow *window) {
    window->setProperty(kAdoptedProperty, true);
    window->setAcceptDrops(true);

    QMenuBar *bar = window->menuBar();
    const QList<QAction *> menus = bar->actions();
    QAction *afterFile = nullptr;
    for (qsizetype m = 0; m < menus.size(); ++m) {
        QMenu *menu = menus[m]->menu();
        if (!menu) continue;
        const QList<QAction *> items = menu->actions();
        for (qsizetype i = 0; i < items.size(); ++i) {
            if (ui::commandOf(items[i]) != ui::MenuCommand::Open) continue;
            menu->insertMenu(i + 1 < items.size() ? items[i + 1] : nullptr, _recentMenu.get());
            afterFile = m + 1 < menus.size() ? menus[m + 1] : nullptr;
        }
    }
    bar->insertMenu(afterFile, _editMenu.get());
    bar->addMenu(_helpMenu.get());

    if (ui::Document *document = ui::DocumentController::shared().documentForWindow(window)) {
        ACMDocumentController::addRecentFile(document->filePath());
        if (_mediaPlayer) _mediaPlayer->adopt(dynamic_cast<ACMDocumentCommon *>(document));
    }
}

void AppController::rebuildRecentDocumentsMenu() {
    _recentMenu->clear();
    const QStringList paths = ACMDocumentController::recentFiles();
    for (const QString &path : paths) {
        QString title = QFileInfo(path).fileName();
        QAction *item = _recentMenu->addAction(title.replace(u'&', QStringLiteral("&&")));
        item->setToolTip(QDir::toNativeSeparators(path));
        connect(item, &QAction::triggered, this, [path] { openFiles({path}); });
    }
    _recentMenu->addSeparator();
    QAction *clear = _recentMenu->addAction(
        Parlandi::sharedParlandi().copyLocalizedTitle("__MENU_CLEAR_RECENT__"));
    clear->setEnabled(!paths.isEmpty());
    connect(clear, &QAction::triggered, this, [] { ACMDocumentController::clearRecentFiles(); });
}
