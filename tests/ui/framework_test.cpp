/*
 * Checks the application around the documents: how files are typed, opened, titled and closed, how
 * failures are told, and how menus, settings, languages, property lists and the notification timer
 * behave. Most tests write files into a temporary directory and open them through the shared
 * document controller, then read the windows, the message boxes or the controller's list. Message
 * boxes and deletions come later than the call that causes them, so events or deletions are
 * flushed before they are checked. Settings, environment variables and the language provider are
 * state of the whole process, which the tests that change them put back.
 */
#include "tests/ui/gui_fixture.h"

#include "base/languages.h"
#include "bundle/property_list.h"
#include "event_loop/notification_timer.h"
#include "playback/renderer.h"
#include "settings/user_settings.h"
#include "tests/support/patience.h"
#include "ui/acm_progress_slider.h"
#include "ui/distinct_names.h"
#include "ui/document_menus.h"
#include "ui/document_types.h"
#include "ui/double_slider.h"

#include <QAbstractButton>
#include <QAction>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QSettings>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include <filesystem>
#include <thread>

namespace uitest {
namespace {

using ui::DocumentController;

// One controller serves the whole process, so documents left open would show up in later counts of
// documents().
DocumentController &controller() {
    return DocumentController::shared();
}

// The menus belong to the document's window, so the reference is good only as long as that window;
// ask again after opening another document.
ui::DocumentMenus &menusOf(TestPlayer *doc) {
    return doc->testWindow()->menus();
}

class FrameworkTest : public UiTest {};

TEST_F(FrameworkTest, TypesFilesByNameThenByContent) {
    const std::vector<uint8_t> acm = {0x97, 0x28, 0x03, 0x01, 0, 0};
    struct Case {
        const char *name;
        std::vector<uint8_t> bytes;
        QString type;
    };
    // The empty files show that a known extension decides alone, in upper or lower case. With an
    // unknown extension or none, the first bytes decide: BIF followed by F, a space or C types as
    // an archive. RIFF alone and the cut-off two bytes are not enough and give no type.
    const Case cases[] = {
        {"a.acm", {}, "__ACM__"},
        {"B.OGG", {}, "__ACM__"},
        {"c.Wav", {}, "__WAV__"},
        {"d.mus", {}, "__MUS__"},
        {"e.bif", {}, "__BIFF__"},
        {"f.BIFF", {}, "__BIFF__"},
        {"g.cbf", {}, "__BIFF__"},
        {"h", {'B', 'I', 'F', 'F', 'V'}, "__BIFF__"},
        {"i.dat", {'B', 'I', 'F', ' '}, "__BIFF__"},
        {"j", {'B', 'I', 'F', 'C'}, "__BIFF__"},
        {"k", acm, "__ACM__"},
        {"l.snd", {'W', 'A', 'V', 'C'}, "__WAV__"},
        {"m", {'O', 'g', 'g', 'S', 0}, "__ACM__"},
        {"n", {'R', 'I', 'F', 'F'}, QString()},
        {"o", {0x97, 0x28}, QString()},
        {"p", {}, QString()},
    };
    for (const Case &c : cases) {
        const std::string path = dir.write(c.name, c.bytes);
        EXPECT_EQ(controller().typeOfFile(QString::fromStdString(path)), c.type) << c.name;
    }
    // QString() in the table compares equal to an empty string as well; here the result must
    // really be null.
    EXPECT_TRUE(controller().typeOfFile("/nonexistent/file").isNull());
}

TEST_F(FrameworkTest, OpensOneWindowPerDocumentAndForgetsClosedOnes) {
    // All three files hold ACM data. The names choose the document type, which is how second.bif
    // becomes the archive-like class.
    auto *a = open<TestDocument>(writeACM(dir, "first.acm", 4096));
    auto *b = open<ArchiveLikeDocument>(writeACM(dir, "second.bif", 4096));
    auto *c = open<TestDocument>(writeACM(dir, "third.mus", 4096));
    ASSERT_TRUE(a && b && c);
    // The list keeps the order of opening, which the exact comparison depends on.
    EXPECT_EQ(controller().documents(), (std::vector<ui::Document *>{a, b, c}));
    EXPECT_EQ(a->fileType(), QStringLiteral("__ACM__"));
    EXPECT_EQ(a->window()->windowTitle(), QStringLiteral("first.acm"));
    EXPECT_TRUE(a->window()->isVisible());
    // The window localized when it was made, its controls showing the document.
    EXPECT_EQ(a->loopButton()->text(), QStringLiteral("Loop"));
    EXPECT_EQ(a->noteField()->placeholderText(), QStringLiteral("Search names and text"));
    EXPECT_EQ(a->window()->menuBar()->actions().value(0)->text(), QStringLiteral("File"));
    EXPECT_EQ(a->ampSlider()->doubleValue(), a->volume());

    // The same file again brings its window back instead of a second document.
    EXPECT_EQ(controller().openFile(a->filePath()), a);
    // Reopening a file returns the existing document, so the count stays at three.
    EXPECT_EQ(controller().documents().size(), 3u);

    QPointer<ui::Document> gone(b);
    QPointer<ACMWindow> goneWindow(b->window());
    b->window()->close();
    // The document leaves the list as soon as its window closes, but both objects live until the
    // deletions are flushed. Code running in between can still meet them.
    EXPECT_EQ(controller().documents(), (std::vector<ui::Document *>{a, c}));
    flushDeletions();
    EXPECT_FALSE(gone);
    EXPECT_FALSE(goneWindow);
}

// Files of one name in different folders carry titles that tell them apart, for as long as both
// are open.
TEST_F(FrameworkTest, WindowsOfFilesWithTheSameNameShowTheirFolders) {
    auto *first = open<TestDocument>(writeACM(dir, "game1/data/Sounds.acm", 4096));
    auto *other = open<TestDocument>(writeACM(dir, "other.acm", 4096));
    ASSERT_TRUE(first && other);
    EXPECT_EQ(first->window()->windowTitle(), "Sounds.acm");
    // Opening the second file also retitles the first. One folder would not do, as both are called
    // data, so the titles go up to game1 and game2. The file with a name of its own keeps its
    // plain title.
    auto *second = open<TestDocument>(writeACM(dir, "game2/data/Sounds.acm", 4096));
    ASSERT_TRUE(second);
    EXPECT_EQ(first->window()->windowTitle(), "Sounds.acm — game1/data");
    EXPECT_EQ(second->window()->windowTitle(), "Sounds.acm — game2/data");
    EXPECT_EQ(other->window()->windowTitle(), "other.acm");
    // Closing removes the clash, and the remaining title is shortened at once, without waiting for
    // the deletion.
    second->close();
    EXPECT_EQ(first->window()->windowTitle(), "Sounds.acm");
}

TEST(DistinctNamesTest, AFileIsNamedWithAsManyFoldersAsTellItApart) {
    // The depth is chosen for each path on its own. Of the three S.bif, the one in data needs a
    // single folder, while the two in cd1 need two, g/cd1 and h/cd1. A file directly in the root
    // is told apart by a plain slash, and an empty list gives an empty list.
    const struct {
        QStringList paths;
        QStringList names;
    } cases[] = {
        {{"/a/x.acm", "/b/y.acm"}, {"x.acm", "y.acm"}},
        {{"/g1/data/S.bif", "/g2/data/S.bif"}, {"S.bif — g1/data", "S.bif — g2/data"}},
        {{"/g/data/S.bif", "/g/cd1/S.bif", "/h/cd1/S.bif"},
         {"S.bif — data", "S.bif — g/cd1", "S.bif — h/cd1"}},
        {{"/S.bif", "/x/S.bif"}, {"S.bif — /", "S.bif — x"}},
        {{"/a/S.bif", "/a/s.bif"}, {"S.bif", "s.bif"}}, // names are compared with their case
        {{}, {}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(ui::distinctNames(c.paths), c.names) << c.paths.join(u' ').toStdString();
}

TEST_F(FrameworkTest, TheWindowTellsWhatHappensToIt) {
    auto *doc = open<TestDocument>(writeACM(dir, "tone.acm", 4096));
    auto *other = open<TestDocument>(writeACM(dir, "other.acm", 4096));
    ASSERT_TRUE(doc && other);
    ACMWindow *window = doc->window();
    // The spies are connected before the window is activated, since a spy counts only signals sent
    // after it was made.
    QSignalSpy activated(window, &ACMWindow::activated);
    QSignalSpy closing(window, &ACMWindow::closing);
    QSignalSpy closed(window, &ACMWindow::closed);
    activate(window);
    EXPECT_EQ(activated.count(), 1);
    EXPECT_EQ(closing.count(), 0);
    // The window can be used after its first close because its deletion is deferred. The second
    // close must send neither signal again, or listeners would do their closing work twice.
    window->close();
    window->close(); // closes once
    EXPECT_EQ(closing.count(), 1);
    EXPECT_EQ(closed.count(), 1);
    EXPECT_TRUE(doc->_closing) << "the document heard it";
}

TEST_F(FrameworkTest, AReadErrorIsShownAndOpensNoWindow) {
    const std::string path = dir.write("refused.wav", std::string("E"));
    // The failure is known at once from the null result, while the message box appears only after
    // events have run.
    EXPECT_FALSE(controller().openFile(QString::fromStdString(path)));
    flushEvents();
    std::vector<QMessageBox *> boxes = messageBoxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0]->text(), QStringLiteral("The file “refused.wav” could not be opened."));
    EXPECT_EQ(boxes[0]->informativeText(), QStringLiteral("Refused on purpose, as asked."));
    EXPECT_TRUE(controller().documents().empty());
    // Deferred deletions run first, so a window still on its way out is not mistaken for one that
    // stayed open.
    flushDeletions();
    for (QWidget *widget : QApplication::topLevelWidgets())
        EXPECT_FALSE(qobject_cast<ACMWindow *>(widget) && widget->isVisible());
}

// The message names the file and, as its informative text, says why whenever the reason is known.
TEST_F(FrameworkTest, AFailureNamesTheFileAndWhy) {
    const std::string folder = (dir.path() / "folder.bif").string();
    std::filesystem::create_directory(folder);
    const struct {
        std::string path;
        // An empty reason means that the box shows its main text and no informative text.
        const char *reason;
    } cases[] = {
        {dir.write("quiet.wav", std::string("no reason")), ""}, // refused without a reason
        {dir.write("broken.acm", std::string("not an ACM")),
         "Not an ACM stream or an Ogg Vorbis file."}, // its renderer cannot be made
        {dir.write("unknown.xyz", std::string("RIFF....")),
         "It is not a sound file, a MUS playlist or a BIFF archive."},
        {dir.write("chitin.key", std::string("KEY V1  ")),
         "It is not a sound file, a MUS playlist or a BIFF archive."},
        {(dir.path() / "missing.acm").string(), "No such file or directory."},
        {folder, "Is a directory."},
        // Refused before it is opened: nobody will ever write to it.
        {dir.fifo("pipe.acm"), "A named pipe, not a regular file."},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_FALSE(controller().openFile(QString::fromStdString(c.path)));
        flushEvents();
        const std::vector<QMessageBox *> boxes = messageBoxes();
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0]->text(), QStringLiteral("The file “%1” could not be opened.")
                                        .arg(QFileInfo(QString::fromStdString(c.path)).fileName()));
        EXPECT_EQ(boxes[0]->informativeText(), QString::fromUtf8(c.reason));
        // Closes the box of this case, so that the next case again finds exactly one.
        closeEverything();
    }
    EXPECT_TRUE(controller().documents().empty());
}

// Files opened together that fail are told together: one message, a line each; the others open.
TEST_F(FrameworkTest, FilesThatFailTogetherAreToldInOneMessage) {
    // The good file stands among the failing ones on purpose: a failure before it must not keep it
    // from opening, and the lines of the message follow this order without it.
    const QStringList paths = {
        QString::fromStdString(dir.write("refused.wav", std::string("E"))),
        QString::fromStdString(writeACM(dir, "good.acm", 1000)),
        QString::fromStdString((dir.path() / "missing.acm").string()),
        QString::fromStdString(dir.write("unknown.xyz", std::string("????"))),
    };
    // The failures are gathered over the whole call. Telling each as it happens would give three
    // boxes instead of one.
    controller().openFiles(paths);
    flushEvents();
    ASSERT_EQ(controller().documents().size(), 1u);
    EXPECT_EQ(controller().documents()[0]->displayName(), QStringLiteral("good.acm"));
    const std::vector<QMessageBox *> boxes = messageBoxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0]->text(), QStringLiteral("3 files could not be opened."));
    EXPECT_EQ(boxes[0]->informativeText(),
              QStringLiteral("refused.wav: Refused on purpose, as asked.\n"
                             "missing.acm: No such file or directory.\n"
                             "unknown.xyz: It is not a sound file, a MUS playlist or a BIFF "
                             "archive."));
    // Closes the box and the good document, so that the count below sees only the new message.
    closeEverything();

    // One failure among them is told as when the file is opened alone.
    controller().openFiles({paths[2]});
    flushEvents();
    ASSERT_EQ(messageBoxes().size(), 1u);
    EXPECT_EQ(messageBoxes()[0]->text(),
              QStringLiteral("The file “missing.acm” could not be opened."));
}

TEST_F(FrameworkTest, MenuCommandsGoToTheDocument) {
    auto *doc = open<TestDocument>(writeACM(dir, "tone.acm", 8192));
    ASSERT_TRUE(doc);
    menusOf(doc).playPauseAction()->trigger();
    EXPECT_TRUE(doc->playing());
    doc->pump(2048);
    // The pump before this moves the renderer off the start, so 0.0 shows that the command did
    // rewind.
    menusOf(doc).rewindAction()->trigger();
    EXPECT_EQ(doc->renderer()->pct(), 0.0);
    menusOf(doc).loopAction()->trigger();
    // The command has to keep the button and the renderer in step, so both are checked.
    EXPECT_TRUE(doc->loopButton()->isChecked());
    EXPECT_TRUE(doc->renderer()->loops());
    menusOf(doc).playPauseAction()->trigger();
    EXPECT_FALSE(doc->playing());

    // Ctrl+E opens the save dialog; Ctrl+W closes the window.
    activate(doc->window());
    QTest::keyClick(doc->window(), Qt::Key_E, Qt::ControlModifier);
    EXPECT_TRUE(doc->window()->findChild<QFileDialog *>());
    closeEverything();
    doc = open<TestDocument>(writeACM(dir, "other.acm", 8192));
    ASSERT_TRUE(doc);
    activate(doc->window());
    // The key goes to the text field, to show that the shortcut closes the window even while the
    // user is typing there.
    QTest::keyClick(doc->noteField(), Qt::Key_W, Qt::ControlModifier);
    EXPECT_TRUE(controller().documents().empty());

    // Quit closes every document, each through its window's close.
    auto *first = open<TestDocument>(writeACM(dir, "first.acm", 8192));
    auto *second = open<TestDocument>(writeACM(dir, "second.acm", 8192));
    ASSERT_TRUE(first && second);
    // One document is playing when the application quits, so the last check can show that closing
    // also stops the sound.
    first->startStop();
    QSignalSpy secondClosing(second->window(), &ACMWindow::closing);
    menusOf(second).quitAction()->trigger();
    EXPECT_TRUE(controller().documents().empty());
    EXPECT_EQ(secondClosing.count(), 1);
    // The document may still be used here, since closing takes it off the controller's list before
    // it is deleted.
    EXPECT_FALSE(first->renderer()->playing());
}

TEST_F(FrameworkTest, ExportIsEnabledAsTheDocumentSays) {
    auto *doc = open<TestDocument>(writeACM(dir, "tone.acm", 4096));
    ASSERT_TRUE(doc);
    QAction *exportItem = menusOf(doc).exportAction();
    EXPECT_TRUE(exportItem->isEnabled());

    // The item follows the document's answer once noteCanExportChanged has been called, so each
    // change of the flag is paired with that call.
    doc->allowExport = false;
    doc->noteCanExportChanged();
    EXPECT_FALSE(exportItem->isEnabled());
    doc->allowExport = true;
    doc->noteCanExportChanged();
    EXPECT_TRUE(exportItem->isEnabled());

    // Without a renderer there is nothing to export.
    doc->setRenderer(nullptr);
    EXPECT_FALSE(exportItem->isEnabled());
    for (QAction *always :
         {menusOf(doc).openAction(), menusOf(doc).closeAction(), menusOf(doc).quitAction()})
        EXPECT_TRUE(always->isEnabled());
}

TEST_F(FrameworkTest, UserSettingsOverRegisteredDefaults) {
    settings::UserSettings &defaults = settings::UserSettings::shared();
    // These values come from the registered defaults, as this test has stored nothing yet. An
    // unknown key reads as 0 rather than failing.
    EXPECT_EQ(defaults.floatValue("defaultVol"), 0.5f);
    EXPECT_EQ(defaults.floatValue("defaultLoop"), 1.0f);
    EXPECT_EQ(defaults.floatValue("defaultLoopBIFF"), 0.0f);
    EXPECT_EQ(defaults.floatValue("noSuchKey"), 0.0f);

    // A number stored as text is converted when read, and a stored true reads as 1.
    defaults.setValue("defaultVol", "0.75");
    defaults.setValue("defaultLoop", true);
    EXPECT_EQ(defaults.floatValue("defaultVol"), 0.75f);
    EXPECT_EQ(defaults.floatValue("defaultLoop"), 1.0f);
    // An empty value removes the stored setting, so the registered default of 0.5 shows through
    // again.
    defaults.setValue("defaultVol", {});
    EXPECT_EQ(defaults.floatValue("defaultVol"), 0.5f);
}

// The application's store is the user's settings file, which another process may change too.
TEST_F(FrameworkTest, TheQSettingsStoreReadsWhatAnotherWriterStored) {
    settings::QSettingsStore store;
    QSettings elsewhere(QSettings::NativeFormat, QSettings::UserScope, "Skaldwick", "Skaldwick");
    elsewhere.setValue("defaultVol", "0.75");
    // sync writes the change out, so that the store, made beforehand with its own QSettings state,
    // can find it.
    elsewhere.sync();
    // The value comes back as the text that was written, not as a number; turning it into one is
    // left to the reader of the setting.
    EXPECT_EQ(store.value("defaultVol"), QVariant("0.75"));
    store.setValue("defaultLoop", 1);
    EXPECT_EQ(store.value("defaultLoop").toInt(), 1);
    store.remove("defaultLoop");
    EXPECT_FALSE(store.value("defaultLoop").isValid());
    // Removes what was stored, and the store made at the start has to notice that too, without
    // being made anew.
    elsewhere.clear();
    elsewhere.sync();
    EXPECT_FALSE(store.value("defaultVol").isValid());
}

TEST_F(FrameworkTest, PreferredLanguagesFromTheSettingElseTheEnvironment) {
    settings::installPreferredLanguagesProvider();
    // The environment outlives the test, so the old value is kept and written back at the end.
    const QByteArray savedLanguage = qgetenv("LANGUAGE");
    qputenv("LANGUAGE", "fr_CA:it");
    settings::UserSettings &defaults = settings::UserSettings::shared();
    // The list is split at the colon in its own order, and the underscore becomes a hyphen: fr_CA
    // reads as fr-CA.
    EXPECT_EQ(base::preferredLanguages(), (std::vector<std::string>{"fr-CA", "it"}));
    // A stored setting replaces the list from the environment altogether; the two are not merged.
    defaults.setValue("AppleLanguages", QStringList{"de", "en"});
    EXPECT_EQ(base::preferredLanguages(), (std::vector<std::string>{"de", "en"}));
    // The provider serves other threads too.
    std::vector<std::string> fromThread;
    // The join comes before the result is read, so the two threads never use the vector at the
    // same time.
    std::thread([&] { fromThread = base::preferredLanguages(); }).join();
    EXPECT_EQ(fromThread, (std::vector<std::string>{"de", "en"}));
    // Clears the setting so that the environment decides again in the locale checks below.
    defaults.setValue("AppleLanguages", {});

    // A locale naming no language reads as English.
    const QByteArray savedAll = qgetenv("LC_ALL");
    // LANGUAGE goes first, to leave the decision to LC_ALL.
    qunsetenv("LANGUAGE");
    for (const char *locale : {"C", "C.UTF-8", "POSIX"}) {
        qputenv("LC_ALL", locale);
        EXPECT_EQ(base::preferredLanguages(), (std::vector<std::string>{"en"})) << locale;
    }
    qputenv("LC_ALL", savedAll);
    // qputenv with a null array leaves the variable set but empty, so one that did not exist
    // before has to be unset again.
    if (savedAll.isNull()) qunsetenv("LC_ALL");
    qputenv("LANGUAGE", savedLanguage);
    // Leaves a fixed English answer in place, so that later tests depend neither on the settings
    // nor on the machine's locale.
    base::setPreferredLanguagesProvider([] { return std::vector<std::string>{"en"}; });
}

TEST(PropertyListTest, ReadsNestedValuesAndSaysWhyAFileHoldsNoDictionary) {
    // One value of each kind read below, with a letter outside ASCII to show that the text is
    // decoded as UTF-8.
    const QByteArray xml = R"(<?xml version="1.0" encoding="UTF-8"?>
<plist version="1.0"><dict>
  <key>files</key><array><string>/a/ä.acm</string><string>b</string></array>
  <key>loop</key><integer>-2</integer>
  <key>vol</key><real>0.25</real>
  <key>on</key><true/>
  <key>sub</key><dict><key>k</key><string>v</string></dict>
</dict></plist>)";
    std::optional<QVariant> root = bundle::readPropertyList(xml);
    ASSERT_TRUE(root);
    const QVariantMap map = root->toMap();
    EXPECT_EQ(map.value("files").toStringList(), (QStringList{"/a/ä.acm", "b"}));
    EXPECT_EQ(map.value("loop").toLongLong(), -2);
    EXPECT_EQ(map.value("vol").toDouble(), 0.25);
    EXPECT_EQ(map.value("on").toBool(), true);
    EXPECT_EQ(map.value("sub").toMap().value("k").toString(), QStringLiteral("v"));

    // Text that is no property list, and empty input, give no value at all instead of an empty
    // one.
    EXPECT_FALSE(bundle::readPropertyList("not a plist"));
    EXPECT_FALSE(bundle::readPropertyList({}));
    support::TempDir dir;
    const std::string dictionary = dir.write("dict.plist", xml.toStdString());
    const base::Result<QVariantMap> read =
        bundle::readDictionary(QString::fromStdString(dictionary));
    ASSERT_TRUE(read) << read.failure().message();
    EXPECT_EQ(read->value("loop").toLongLong(), -2);

    const std::string missing = (dir.path() / "nonexistent.plist").string();
    // A list that parses but has an array at its root is told apart from a file that does not
    // parse. An empty file counts as the latter, and a missing one gives the system's own reason.
    const struct {
        std::string path, reason;
    } refused[] = {
        {dir.write("array.plist", std::string("<plist><array><string>x</string></array></plist>")),
         "the property list holds no dictionary at its root"},
        {dir.write("text.plist", std::string("not a plist")), "the file is no XML property list"},
        {dir.write("empty.plist", std::string()), "the file is no XML property list"},
        {missing, "No such file or directory"},
    };
    for (const auto &c : refused) {
        const base::Result<QVariantMap> r = bundle::readDictionary(QString::fromStdString(c.path));
        ASSERT_FALSE(r) << c.path;
        EXPECT_EQ(r.failure().reason, c.reason) << c.path;
        // The failure carries the path apart from the reason, so a caller can name the file in its
        // own words.
        EXPECT_EQ(r.failure().file, c.path);
    }
}

TEST(NotificationTimerTest, DeliversFromTheEventLoopWhilePlayingAndWakesOnTheNextStart) {
    // Counts the reports. It is declared before the renderer, so it is destroyed after it.
    struct Heard : ACM {
        void acmProgress(ACMRenderer *) override { ++progress; }
        int progress = 0;
    } heard;
    support::TempDir dir;
    std::unique_ptr<ACMRenderer> r = ACMRenderer::initWithPlaylist({writeACM(dir, "a.acm", 8192)});
    ASSERT_TRUE(r);
    r->setDelegate(&heard);
    // The second round is what shows the waking: by then the timer has come to rest, and only the
    // new start can set it going.
    for (int round = 1; round <= 2; ++round) {
        r->start();
        // Two rounds take 2048 of the 8192 frames, so the end of play stays out of reach. Each
        // pull has to lead to exactly one report, as the count must equal the round.
        latestOutput()->pull(1024);
        // Only the event loop runs here: nothing is delivered by hand.
        QTRY_VERIFY_WITH_TIMEOUT(heard.progress == round, support::kPatienceMs);
        r->stop();
        // The next tick finds nothing playing and the timer rests until the next start.
        QTRY_VERIFY_WITH_TIMEOUT(!event_loop::notificationTimer()->isActive(),
                                 support::kPatienceMs);
    }
    // Takes the local listener off the renderer before either goes out of scope.
    r->setDelegate(nullptr);
}

} // namespace
} // namespace uitest
