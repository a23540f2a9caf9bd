/*
 * Drives the application's shell the way a user would, through launch files, menu actions,
 * dialogs, drops, preferences and a signal, and then reads the outcome from the shared document
 * controller, the settings and the windows. File and folder dialogs are answered by an
 * AnsweringDialogs object: a test queues its answers before the step that asks and reads the
 * recorded requests afterwards. Many steps finish only through the event queue, so flushEvents()
 * stands between acting and checking. The two tests about the application ending run the real loop
 * through execUntilQuit() and post their first step to it beforehand.
 */
#include "tests/app/app_fixture.h"

#include "event_loop/notification_timer.h"
#include "settings/user_settings.h"
#include "tests/support/game_dir.h"
#include "tests/support/patience.h"
#include "tests/support/qt/answering_dialogs.h"
#include "ui/acm_document_controller.h"
#include "ui/acm_window.h"
#include "ui/document_controller.h"
#include "ui/document_menus.h"
#include "ui/double_slider.h"
#include "ui/player_window.h"
#include "ui/preferences_window.h"
#include "ui/termination_signals.h"

#include <QApplication>
#include <QCheckBox>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QMimeData>
#include <QTest>
#include <QTimer>
#include <QUrl>

#include <chrono>
#include <csignal>

namespace apptest {
namespace {

ui::DocumentController &controller() {
    return ui::DocumentController::shared();
}

// Runs the application's event loop until it is quit; its exit code. A loop that only a fault
// keeps running is ended with 3, so that a test fails rather than hangs.
int execUntilQuit() {
    // Local to the call, so a timeout that has not fired dies with it and cannot end a later loop.
    QTimer giveUp;
    giveUp.setSingleShot(true);
    QObject::connect(&giveUp, &QTimer::timeout, [] { QCoreApplication::exit(3); });
    giveUp.start(support::kPatience);
    return QApplication::exec();
}

// Counts the requests to end the application's loop, however they come (quit, the last window).
class QuitWatch : public QObject {
public:
    // A filter on the application object sees the events of the main thread's objects as they are
    // delivered, so a Quit that is only posted counts once the loop has handled it.
    QuitWatch() { qApp->installEventFilter(this); }
    bool eventFilter(QObject *, QEvent *event) override {
        if (event->type() == QEvent::Quit) ++quits;
        // Passing the event on lets it do its usual work, so watching does not keep the loop from
        // ending.
        return false;
    }
    int quits = 0;
};

// Separators come out as "-", so that comparing two lists checks where the separators stand as
// well as the texts.
QStringList titles(const QList<QAction *> &items) {
    QStringList out;
    for (QAction *item : items)
        out.append(item->isSeparator() ? QStringLiteral("-") : item->text());
    return out;
}

class ShellTest : public AppTest {};

TEST_F(ShellTest, AwakeRegistersTheDefaultsAndInstallsTheNotificationTimer) {
    settings::UserSettings &defaults = settings::UserSettings::shared();
    // Values unlike the expected ones: had start() not registered its own, the reads below would
    // give 0.9, 7 and 7 instead of 0.5, 1 and 0.
    defaults.registerDefaults({{"defaultVol", 0.9}, {"defaultLoop", 7}, {"defaultLoopBIFF", 7}});
    AppController started;
    started.start();
    EXPECT_FLOAT_EQ(defaults.floatValue("defaultVol"), 0.5f);
    EXPECT_FLOAT_EQ(defaults.floatValue("defaultLoop"), 1.0f);
    EXPECT_FLOAT_EQ(defaults.floatValue("defaultLoopBIFF"), 0.0f);

    EXPECT_TRUE(event_loop::notificationTimer());
}

TEST_F(ShellTest, MenusAndPreferencesWindowAreLocalized) {
    EXPECT_EQ(app->editMenu()->title(), QStringLiteral("Edit"));
    ASSERT_EQ(app->editMenu()->actions().size(), 1);
    QAction *preferences = app->editMenu()->actions().first();
    // The label ends in the single ellipsis character, not in three dots.
    EXPECT_EQ(preferences->text(), QStringLiteral("Preferences…"));
    EXPECT_EQ(preferences->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_Comma));
    EXPECT_EQ(app->recentDocumentsMenu()->title(), QStringLiteral("Open Recent"));
    EXPECT_EQ(titles(app->helpMenu()->actions()), QStringList{QStringLiteral("About Skaldwick")});

    PreferencesWindow *prefs = app->preferencesWindow();
    EXPECT_EQ(prefs->windowTitle(), QStringLiteral("Preferences"));
    // Widgets are found by object name. Renaming one in the window makes findChild() return null,
    // and this line would crash rather than fail.
    EXPECT_EQ(prefs->findChild<QCheckBox *>("loopPlaylistsBox")->text(),
              QStringLiteral("Loop new playlists"));
    EXPECT_EQ(prefs->findChild<QCheckBox *>("loopArchiveBox")->text(),
              QStringLiteral("Loop new archive entries"));
}

TEST_F(ShellTest, LaunchWithoutFilesOpensNoDocumentAndEndsWhenTheOpenDialogIsCancelled) {
    support::AnsweringDialogs dialogs;
    // Not accepted and without files: the answer of a cancelled dialog.
    dialogs.openAnswers.push_back({false, {}});
    // Queued so that it runs inside exec(). A quit requested before the loop starts has no effect,
    // and the loop would then go on until the timer ends it with 3.
    QMetaObject::invokeMethod(
        app.get(), [this] { app->openLaunchFiles({}); }, Qt::QueuedConnection);
    EXPECT_EQ(execUntilQuit(), 0);
    EXPECT_TRUE(controller().documents().empty());
    ASSERT_EQ(dialogs.openRequests.size(), 1u);
    const ui::OpenDialogRequest &asked = dialogs.openRequests[0];
    // Nothing is open at launch, so there is no window for the dialog to belong to.
    EXPECT_EQ(asked.parent, nullptr);
    EXPECT_EQ(asked.title, QStringLiteral("Open"));
    const QStringList &filters = asked.nameFilters;
    ASSERT_EQ(filters.size(), 7);
    EXPECT_EQ(filters.first(), QStringLiteral("All playable files (*.acm *.wav *.ogg *.mus *.bif "
                                              "*.biff *.cbf *.key)"));
    EXPECT_EQ(filters.last(), QStringLiteral("All files (*)"));
}

TEST_F(ShellTest, FilesChosenInTheOpenDialogAtLaunchOpen) {
    const QString a = QString::fromStdString(writeACM(dir, "chosen.acm", 1000));
    const QString b = QString::fromStdString(writeACM(dir, "also.wav", 1000, true));
    support::AnsweringDialogs dialogs;
    dialogs.openAnswers.push_back({true, {a, b}});
    // In place before the launch, so that a quit at any point of it would be counted. Unlike a
    // cancelled dialog, one that names files must leave the application running.
    QuitWatch quit;
    app->openLaunchFiles({});
    flushEvents();
    EXPECT_EQ(dialogs.openRequests.size(), 1u);
    ASSERT_EQ(controller().documents().size(), 2u);
    EXPECT_EQ(controller().documents()[0]->filePath(), a);
    EXPECT_EQ(controller().documents()[1]->filePath(), b);
    EXPECT_EQ(quit.quits, 0);
}

TEST_F(ShellTest, FilesNamedAtLaunchOpenWithoutTheDialog) {
    const QString a = QString::fromStdString(writeACM(dir, "a.acm", 1000));
    const QString b = QString::fromStdString(writeACM(dir, "b.wav", 1000, true));
    app->openLaunchFiles({a, b});
    flushEvents();
    // No dialog answers are set up here; a dialog that opened regardless would show as the active
    // modal widget.
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    ASSERT_EQ(controller().documents().size(), 2u);
    EXPECT_EQ(controller().documents()[0]->filePath(), a);
    EXPECT_EQ(controller().documents()[1]->filePath(), b);
}

// The program says in its exit status that it opened nothing of what it was asked to open.
TEST_F(ShellTest, ALaunchWhoseFilesAllFailEndsWithStatusOne) {
    const QString missing = QString::fromStdString((dir.path() / "missing.acm").string());
    // This file exists but holds a single byte, so it fails on its content, while missing.acm
    // fails because it was never written.
    const QString broken = QString::fromStdString(dir.write("broken.acm", std::string("x")));
    const QString good = QString::fromStdString(writeACM(dir, "good.acm", 1000));
    // One file that opens is enough for status 0, whatever happens to the others.
    const struct {
        QStringList files;
        int status;
    } cases[] = {{{missing}, 1}, {{missing, broken}, 1}, {{missing, good}, 0}, {{good}, 0}};
    // The cases share one application and their order matters: the status goes from 1 in the
    // second to 0 in the third, so each launch has to set it afresh.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.files.join(u' ').toStdString());
        app->openLaunchFiles(c.files);
        flushEvents();
        EXPECT_EQ(app->exitStatus(), c.status);
        // The condition groups as (status is 1 or more than one file) ? 1 : 0. Two failures still
        // make one box, and missing with good makes one too. The file count stands in for
        // "something failed" only because each two-file case here contains a failure; a case of
        // two good files would need another rule.
        EXPECT_EQ(messageBoxes().size(), c.status == 1 || c.files.size() > 1 ? 1u : 0u);
        // Documents and boxes are cleared between cases, since the next case counts every box
        // still open.
        controller().closeAllDocuments();
        for (QMessageBox *box : messageBoxes()) box->close();
        flushEvents();
    }
}

TEST_F(ShellTest, DocumentWindowsCarryTheApplicationMenus) {
    ACMDocument *doc = open(writeACM(dir, "a.acm", 1000));
    ASSERT_TRUE(doc);
    const QList<QAction *> menus = doc->window()->menuBar()->actions();
    ASSERT_GE(menus.size(), 4);
    EXPECT_EQ(titles(menus), (QStringList{"File", "Edit", "Controls", "Help"}));
    const QList<QAction *> file = menus[0]->menu()->actions();
    ASSERT_GE(file.size(), 3);
    // An unchecked cast: it holds only while the document's window really is a PlayerWindow.
    EXPECT_EQ(file[0], static_cast<PlayerWindow *>(doc->window())->menus().openAction());
    // Compares pointers: the window's menu must hold the application's own action, not another
    // with the same text.
    EXPECT_EQ(file[1], app->openGameAction());
    EXPECT_EQ(file[1]->text(), QStringLiteral("Open Game…"));
    EXPECT_EQ(file[2]->menu(), app->recentDocumentsMenu());
}

TEST_F(ShellTest, OpenCommandRunsTheOpenDialogOnTheActiveWindow) {
    ACMDocument *doc = open(writeACM(dir, "a.acm", 1000));
    ASSERT_TRUE(doc);
    // The dialog's parent is expected to be the active window, and showing a window does not
    // ensure that it is active, so it is made so here.
    QApplication::setActiveWindow(doc->window());
    const QString b = QString::fromStdString(writeACM(dir, "b.acm", 1000));
    support::AnsweringDialogs dialogs;
    dialogs.openAnswers.push_back({true, {b}});
    QAction *openItem = doc->window()->menuBar()->actions()[0]->menu()->actions()[0];
    ASSERT_EQ(openItem, static_cast<PlayerWindow *>(doc->window())->menus().openAction());
    openItem->trigger();
    flushEvents();
    ASSERT_EQ(dialogs.openRequests.size(), 1u);
    EXPECT_EQ(dialogs.openRequests[0].parent, doc->window());
    ASSERT_EQ(controller().documents().size(), 2u);
    EXPECT_EQ(controller().documents()[1]->filePath(), b);

    // Cancelled, it opens nothing and the application goes on.
    QuitWatch quit;
    // The only queued answer is used up by now; the checks below count on a request without an
    // answer acting as a cancelled dialog.
    openItem->trigger();
    flushEvents();
    EXPECT_EQ(dialogs.openRequests.size(), 2u);
    EXPECT_EQ(controller().documents().size(), 2u);
    EXPECT_EQ(quit.quits, 0);
}

TEST_F(ShellTest, OpenGameRunsTheFolderDialogAndAGameOpensAsAnyFileDoes) {
    support::GameDir game;
    game.addArchive("data:sounds.bif", {{"HELLO", {'S'}, "Hello."}});
    const std::string key = game.writeIndex();
    ACMDocument *doc = open(writeACM(dir, "a.acm", 1000));
    ASSERT_TRUE(doc);
    QApplication::setActiveWindow(doc->window());
    support::AnsweringDialogs dialogs;
    // The answer is the game's root folder; the KEY index is not named here, but further down.
    dialogs.openAnswers.push_back({true, {QString::fromStdString(game.root().string())}});
    app->openGameAction()->trigger();
    flushEvents();
    ASSERT_EQ(dialogs.openRequests.size(), 1u);
    EXPECT_TRUE(dialogs.openRequests[0].folder);
    EXPECT_EQ(dialogs.openRequests[0].title, QStringLiteral("Open Game"));
    EXPECT_EQ(dialogs.openRequests[0].parent, doc->window());
    ASSERT_EQ(controller().documents().size(), 2u);
    EXPECT_EQ(controller().documents()[1]->fileType(), QStringLiteral("__GAME__"));

    // Its KEY index, named at launch, is the game open already; another game's KEY index opens
    // that game; a cancelled dialog opens nothing.
    support::GameDir other;
    other.addArchive("data:sounds.bif", {{"BYE", {'S'}, "Bye."}});
    // Two files, but only one new document: the count goes from 2 to 3 because the first index
    // belongs to the game opened by its folder above.
    app->openLaunchFiles({QString::fromStdString(key), QString::fromStdString(other.writeIndex())});
    flushEvents();
    ASSERT_EQ(controller().documents().size(), 3u);
    EXPECT_EQ(controller().documents()[2]->fileType(), QStringLiteral("__GAME__"));
    app->openGameAction()->trigger();
    flushEvents();
    EXPECT_EQ(dialogs.openRequests.size(), 2u);
    EXPECT_EQ(controller().documents().size(), 3u);
}

TEST_F(ShellTest, OpenRecentKeepsTheLastTenNewestFirst) {
    std::vector<QString> paths;
    // Twelve files for ten places: f0 and f1, the oldest, drop out, which leaves f11 down to f2.
    for (int i = 0; i < 12; ++i) {
        paths.push_back(
            QString::fromStdString(writeACM(dir, "f" + std::to_string(i) + ".acm", 500)));
        ASSERT_TRUE(open(paths.back().toStdString()));
    }
    QStringList expected;
    for (int i = 11; i >= 2; --i) expected.append(paths[i]);
    EXPECT_EQ(ACMDocumentController::recentFiles(), expected);

    // Opening one again moves it to the front; the list survives in the settings.
    controller().closeAllDocuments();
    flushEvents();
    ASSERT_TRUE(open(paths[5].toStdString()));
    // The file moves rather than being listed twice, so the list stays at ten: f5, f11, f10 and so
    // on down to f2, with f5 gone from its old place.
    expected.removeAll(paths[5]);
    expected.prepend(paths[5]);
    EXPECT_EQ(ACMDocumentController::recentFiles(), expected);

    QMenu *menu = app->recentDocumentsMenu();
    // The menu is filled when it is about to show. It never appears on screen here, so the signal
    // is sent by hand.
    emit menu->aboutToShow();
    const QList<QAction *> items = menu->actions();
    // Ten files, a separator and Clear Menu.
    ASSERT_EQ(items.size(), 12);
    EXPECT_EQ(items[0]->text(), QStringLiteral("f5.acm"));
    EXPECT_EQ(items[1]->text(), QStringLiteral("f11.acm"));
    EXPECT_EQ(items[0]->toolTip(), paths[5]);
    EXPECT_TRUE(items[10]->isSeparator());
    EXPECT_EQ(items[11]->text(), QStringLiteral("Clear Menu"));
    EXPECT_TRUE(items[11]->isEnabled());

    controller().closeAllDocuments();
    flushEvents();
    // The items are still the actions made at the signal above. Opening f11 changes the recent
    // list, and items[11] is used after that, so the menu must not replace its actions until it is
    // next about to show.
    items[1]->trigger();
    flushEvents();
    ASSERT_EQ(controller().documents().size(), 1u);
    EXPECT_EQ(controller().documents().front()->filePath(), paths[11]);

    items[11]->trigger();
    EXPECT_TRUE(ACMDocumentController::recentFiles().isEmpty());
    // Clearing empties the stored list; the menu catches up only at this signal.
    emit menu->aboutToShow();
    EXPECT_EQ(titles(menu->actions()), (QStringList{"-", "Clear Menu"}));
    EXPECT_FALSE(menu->actions().last()->isEnabled());
}

TEST_F(ShellTest, OpenRecentTellsFilesOfOneNameApartByTheirFolders) {
    const QString first = QString::fromStdString(writeACM(dir, "game1/data/Sounds.acm", 500));
    const QString second = QString::fromStdString(writeACM(dir, "game2/data/Sounds.acm", 500));
    const QString other = QString::fromStdString(writeACM(dir, "other.acm", 500));
    // Added straight to the list, without opening documents. The last one added comes first in the
    // menu.
    for (const QString &path : {first, second, other}) ACMDocumentController::addRecentFile(path);
    QMenu *menu = app->recentDocumentsMenu();
    emit menu->aboutToShow();
    // The folder "data" is the same for both files, so the label reaches up to the first folder
    // that differs, game1 or game2. other.acm shares its name with no entry and keeps the bare
    // name.
    EXPECT_EQ(titles(menu->actions()).mid(0, 3),
              (QStringList{"other.acm", "Sounds.acm — game2/data", "Sounds.acm — game1/data"}));
    EXPECT_EQ(menu->actions()[1]->toolTip(), second);
}

TEST_F(ShellTest, FilesDroppedOnAWindowOpen) {
    ACMDocument *doc = open(writeACM(dir, "a.acm", 1000));
    ASSERT_TRUE(doc);
    const QString b = QString::fromStdString(writeACM(dir, "b.acm", 1000));
    const QString c = QString::fromStdString(writeACM(dir, "c.acm", 1000));
    QMimeData data;
    // The web address stands between the two local files, so a drop that stopped at the first
    // unusable URL would miss c.acm.
    data.setUrls({QUrl::fromLocalFile(b), QUrl(QStringLiteral("https://example.invalid/x.acm")),
                  QUrl::fromLocalFile(c)});
    ACMWindow *window = doc->window();
    EXPECT_TRUE(window->acceptDrops());
    const QPoint at = window->rect().center();
    QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    // The events are sent straight to the window and handled before sendEvent() returns, so their
    // accepted state can be read at once.
    QApplication::sendEvent(window, &enter);
    EXPECT_TRUE(enter.isAccepted());
    QDropEvent drop(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(window, &drop);
    EXPECT_TRUE(drop.isAccepted());
    flushEvents();
    ASSERT_EQ(controller().documents().size(), 3u);
    EXPECT_EQ(controller().documents()[1]->filePath(), b);
    EXPECT_EQ(controller().documents()[2]->filePath(), c);

    QMimeData text;
    text.setText(QStringLiteral("not a file"));
    QDragEnterEvent refused(at, Qt::CopyAction, &text, Qt::LeftButton, Qt::NoModifier);
    // Cleared first, so that only an accept by the window itself could set it; leaving the event
    // alone counts as refusing.
    refused.setAccepted(false);
    QApplication::sendEvent(window, &refused);
    EXPECT_FALSE(refused.isAccepted());
}

TEST_F(ShellTest, PreferencesWindowWritesTheSettingsNewWindowsStartWith) {
    ACMDocument *before = open(writeACM(dir, "a.acm", 1000));
    ASSERT_TRUE(before);
    // Typed into the document's window, which shows that the shortcut of the shared Edit menu
    // works from there.
    QTest::keyClick(before->window(), Qt::Key_Comma, Qt::ControlModifier);
    PreferencesWindow *prefs = app->preferencesWindow();
    EXPECT_TRUE(prefs->isVisible());

    auto *volume = prefs->findChild<DoubleSlider *>("volumeSlider");
    auto *loop = prefs->findChild<QCheckBox *>("loopPlaylistsBox");
    auto *loopBIFF = prefs->findChild<QCheckBox *>("loopArchiveBox");
    EXPECT_DOUBLE_EQ(volume->doubleValue(), 0.5);
    EXPECT_TRUE(loop->isChecked());
    EXPECT_FALSE(loopBIFF->isChecked());

    // The slider's whole steps are thousandths here: 250 is stored as 0.25. Moving it with
    // setValue() writes the setting at once, without any confirming step.
    volume->setValue(250); // as the user moves it
    loop->click();
    loopBIFF->click();
    settings::UserSettings &defaults = settings::UserSettings::shared();
    EXPECT_FLOAT_EQ(defaults.floatValue("defaultVol"), 0.25f);
    EXPECT_FLOAT_EQ(defaults.floatValue("defaultLoop"), 0.0f);
    EXPECT_FLOAT_EQ(defaults.floatValue("defaultLoopBIFF"), 1.0f);

    ACMDocument *after = open(writeACM(dir, "b.acm", 1000));
    ASSERT_TRUE(after);
    EXPECT_DOUBLE_EQ(after->renderer()->amp(), 0.25);
    EXPECT_FALSE(after->renderer()->loops());
    // The window opened earlier keeps the looping it started with; changed settings reach only
    // documents opened afterwards.
    EXPECT_TRUE(before->renderer()->loops());

    // Shown again, it reads what is stored.
    prefs->close();
    // Moves the slider without storing anything, so the 0.25 read below can only have come back
    // from the settings.
    volume->setDoubleValue(1.0);
    app->showPreferences();
    EXPECT_DOUBLE_EQ(volume->doubleValue(), 0.25);
    EXPECT_FALSE(loop->isChecked());
    EXPECT_TRUE(loopBIFF->isChecked());
    prefs->close();
}

TEST_F(ShellTest, ApplicationEndsWithItsLastDocumentWindowEvenWithPreferencesOpen) {
    ACMDocument *a = open(writeACM(dir, "a.acm", 1000));
    ACMDocument *b = open(writeACM(dir, "b.acm", 1000));
    ASSERT_TRUE(a && b);
    app->showPreferences();
    QuitWatch quit;
    // Stays at -1 if the second step never runs, so the 0 expected below also proves that it did.
    int quitsAfterFirst = -1;
    QMetaObject::invokeMethod(
        a,
        [a, b, &quit, &quitsAfterFirst] {
            // The next step is bound to b rather than to a, because Qt drops a queued call when
            // its context object is destroyed, and a is on its way out.
            a->close();
            // Whatever that close set going is done before the next one.
            QMetaObject::invokeMethod(
                b,
                [b, &quit, &quitsAfterFirst] {
                    // Lets the closing of the first window finish, so that a quit it wrongly
                    // caused would be counted before b closes.
                    flushEvents();
                    quitsAfterFirst = quit.quits;
                    b->close();
                },
                Qt::QueuedConnection);
        },
        Qt::QueuedConnection);
    // The lambdas hold references to this function's locals, which is sound because the loop runs
    // here and the locals outlive it. The code 0 also tells a real quit from the timer's 3.
    EXPECT_EQ(execUntilQuit(), 0);
    EXPECT_EQ(quitsAfterFirst, 0);
    EXPECT_EQ(quit.quits, 1);
    EXPECT_TRUE(controller().documents().empty());
}

TEST_F(ShellTest, TerminationSignalClosesEveryWindowLikeQuit) {
    ASSERT_TRUE(open(writeACM(dir, "a.acm", 1000)));
    ASSERT_TRUE(open(writeACM(dir, "b.acm", 1000)));
    // Kept in a variable to the end of the test; a discarded result would be destroyed at once.
    const auto terminationSignals = ui::quitOnTerminationSignals();
    struct sigaction installed {};
    // With a null new action, sigaction() only reports the current one. SIGTERM's default action
    // would end the test process at the raise below.
    sigaction(SIGTERM, nullptr, &installed);
    EXPECT_NE(installed.sa_handler, SIG_DFL);
    // The handler has run by the time raise() returns; flushing then lets what it set going take
    // place before the documents are counted.
    std::raise(SIGTERM);
    flushEvents();
    EXPECT_TRUE(controller().documents().empty());
}

} // namespace
} // namespace apptest
