/*
 * Drives document windows through clicks, direct calls and hand-pumped audio, then checks that the
 * buttons, slider, time text and renderer agree. The tests write small ACM files into the
 * fixture's directory, open them as documents and move playback forward in known steps, so
 * positions can be compared with exact numbers. Documents of one class influence each other:
 * starting one suspends the one that plays, and stopping or activating decides who plays next. The
 * later tests work on an export dialog that is already open, give it a folder and a name, and read
 * back what was written.
 */
#include "tests/ui/gui_fixture.h"

#include "playback/audio_output.h"
#include "playback/notifications.h"
#include "settings/user_settings.h"
#include "sources/kind.h"
#include "sources/open.h"
#include "ui/acm_progress_slider.h"
#include "ui/double_slider.h"
#include "ui/image_button.h"
#include "ui/transport_panel.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QMessageBox>
#include <QTest>

#include <filesystem>

namespace uitest {
namespace {

// QIcon has no equality operator, so icons are compared by cacheKey, which copies of one icon
// share. This tests for the same icon, not for equal pixels, and both the normal and the pressed
// image must match.
bool showsImages(const TestPlayer &doc, const QIcon &image, const QIcon &alternate) {
    return doc.startStopButton()->image().cacheKey() == image.cacheKey() &&
           doc.startStopButton()->pressedImage().cacheKey() == alternate.cacheKey();
}

// The button image tells what the user would see, which can differ from playing(): a suspended
// document shows pause, and a seek while stopped plays under the play image.
bool showsPlay(const TestPlayer &doc) {
    const auto &images = TransportPanel::buttonImages();
    return showsImages(doc, images.play, images.playBlue);
}

bool showsPause(const TestPlayer &doc) {
    const auto &images = TransportPanel::buttonImages();
    return showsImages(doc, images.pause, images.pauseBlue);
}

class DocumentCommonTest : public UiTest {
protected:
    // The default of 8192 frames is used up by two pumps of 4096, which the position checks below
    // rely on. The result may be null, so callers assert it before use.
    TestDocument *openTone(const std::string &name, uint32_t frames = 8192) {
        return open<TestDocument>(writeACM(dir, name, frames));
    }
};

TEST_F(DocumentCommonTest, TimeTextWithoutRenderer) {
    TestDocument *doc = openTone("a.acm");
    ASSERT_TRUE(doc);
    // With no renderer both displays read zero, and the time left still carries its minus sign.
    // The first toggle leads to the time left, so the display starts with the elapsed time.
    doc->setRenderer(nullptr);
    doc->toggleTimeDisplay();
    EXPECT_EQ(doc->timeButton()->text(), QStringLiteral("-0:00:00"));
    doc->toggleTimeDisplay();
    EXPECT_EQ(doc->timeButton()->text(), QStringLiteral("0:00:00"));
}

TEST_F(DocumentCommonTest, TimeTextFormats) {
    // A minute at the lowest rate the decoder takes; the long case repeats it 63 times.
    const std::string minute = writeACM(dir, "minute.acm", 60 * 4096, 4096, 1);
    // The document opens on the single minute only to get a window; each case then swaps in a
    // renderer with its own number of entries.
    TestDocument *doc = open<TestDocument>(minute);
    ASSERT_TRUE(doc);
    struct Case {
        size_t entries;
        double elapsed; // seconds
        bool left;
        const char *text;
    };
    // Fractions of a second are cut off, not rounded. 3725.9 s is 1 h 2 min 5.9 s and shows
    // 1:02:05; of 63 * 60 = 3780 s that leaves 54.1 s, shown as -0:00:54. Likewise 60 - 0.5 = 59.5
    // shows 59, and 59.99 stays at 59 until a full 60.0 turns the minute.
    const Case cases[] = {{63, 3725.9, false, "1:02:05"}, {63, 3725.9, true, "-0:00:54"},
                          {1, 0.5, true, "-0:00:59"},     {1, 0.5, false, "0:00:00"},
                          {1, 59.99, false, "0:00:59"},   {1, 60.0, false, "0:01:00"}};
    for (const Case &c : cases) {
        doc->setRenderer(
            ACMRenderer::initWithPlaylist(std::vector<std::string>(c.entries, minute)));
        ASSERT_TRUE(doc->_renderer);
        // gotoPct takes a fraction of the whole playlist, not seconds: 3725.9 / 3780 is about
        // 0.986.
        doc->_renderer->gotoPct(c.elapsed / (60.0 * static_cast<double>(c.entries)));
        // The field is set directly rather than toggled, so a case does not depend on the mode the
        // one before it left; the text then has to be refreshed by hand.
        doc->_showTimeLeft = c.left;
        doc->_updateTimeDisplay();
        EXPECT_EQ(doc->timeButton()->text(), QString::fromLatin1(c.text)) << c.elapsed;
    }
}

TEST_F(DocumentCommonTest, PlayPausesTheOthersAndStopResumesOne) {
    TestDocument *a = openTone("a.acm");
    TestDocument *b = openTone("b.acm");
    ASSERT_TRUE(a && b);
    a->startStopButton()->click();
    EXPECT_TRUE(a->playing());
    EXPECT_TRUE(showsPause(*a));

    // Starting b takes the playback from a but marks a as suspended, which is what lets the stop
    // of b below give it back.
    b->startStopButton()->click();
    EXPECT_TRUE(b->playing());
    EXPECT_FALSE(a->playing());
    EXPECT_TRUE(a->isSuspended());
    EXPECT_TRUE(showsPause(*a)); // still playing for its user

    b->startStopButton()->click();
    EXPECT_FALSE(b->playing());
    EXPECT_TRUE(showsPlay(*b));
    EXPECT_TRUE(a->playing());
    EXPECT_FALSE(a->isSuspended());
}

TEST_F(DocumentCommonTest, ActivatingASuspendedWindowMovesPlaybackBack) {
    TestDocument *a = openTone("a.acm");
    TestDocument *b = openTone("b.acm");
    ASSERT_TRUE(a && b);
    // After these two calls b plays and a is suspended, the state in which activating a window has
    // an effect.
    a->startStop();
    b->startStop();
    ASSERT_TRUE(a->isSuspended());

    // Activation swaps the two roles: a plays again and b becomes the suspended one, still with
    // its pause image.
    activate(a->window());
    EXPECT_TRUE(a->playing());
    EXPECT_FALSE(a->isSuspended());
    EXPECT_FALSE(b->playing());
    EXPECT_TRUE(b->isSuspended());
    EXPECT_TRUE(showsPause(*b));

    // Activating a window whose document neither plays nor is suspended changes nothing.
    TestDocument *c = openTone("c.acm");
    ASSERT_TRUE(c);
    activate(c->window());
    EXPECT_TRUE(a->playing());
    EXPECT_FALSE(c->playing());
}

TEST_F(DocumentCommonTest, DocumentsOfAnotherClassAreLeftAlone) {
    TestDocument *a = openTone("a.acm");
    TestDocument *b = openTone("b.acm");
    // Archive-typed by name, read from its bytes.
    auto *archive = open<ArchiveLikeDocument>(writeACM(dir, "sounds.bif", 8192));
    ASSERT_TRUE(a && b && archive);

    archive->startStop();
    a->startStop();
    EXPECT_TRUE(archive->playing());
    EXPECT_TRUE(a->playing());
    // Only the document of the same class gives way: a is suspended for b, while the archive keeps
    // sounding beside them.
    b->startStop();
    EXPECT_TRUE(archive->playing());
    EXPECT_FALSE(a->playing());
    archive->startStop();
    EXPECT_FALSE(archive->playing());
    EXPECT_TRUE(a->isSuspended()); // the archive's stop resumes none of the other class
    // The archive was stopped by its own startStop, so it is not suspended and activating it takes
    // nothing from b.
    activate(archive->window());
    EXPECT_TRUE(b->playing());
}

TEST_F(DocumentCommonTest, SeekingWhileStoppedPlaysAndKeepsThePlayImages) {
    TestDocument *other = openTone("other.acm");
    TestDocument *doc = openTone("a.acm");
    ASSERT_TRUE(doc && other);
    other->startStop();
    // This document neither plays nor is suspended, so bringing its window forward leaves the
    // other one playing until the click.
    activate(doc->window());

    ACMProgressSlider *progress = doc->progress();
    const int x = progress->width() / 2;
    // A click at x seeks to x / width, about the middle here. The tolerance of 1e-3 allows for the
    // renderer landing close to the asked position rather than exactly on it.
    QTest::mouseClick(progress, Qt::LeftButton, {}, QPoint(x, 4));
    EXPECT_TRUE(doc->playing());
    EXPECT_TRUE(showsPlay(*doc));
    EXPECT_NEAR(doc->renderer()->pct(), static_cast<double>(x) / progress->width(), 1e-3);
    EXPECT_TRUE(other->playing()); // seeking pauses nobody
}

// An output that cannot open: nothing sounds, the button stays at play, and the document says why.
TEST_F(DocumentCommonTest, AnOutputThatCannotOpenIsToldOnTheStateLine) {
    TestDocument *doc = openTone("a.acm");
    ASSERT_TRUE(doc);
    // The factory is swapped after the document was opened and still takes effect, so the output
    // is made no earlier than the start of playback. The reason given here comes back on the state
    // line as a sentence, with a capital and a full stop.
    playback::setAudioOutputFactory(
        [] { return std::make_unique<support::ManualAudioOutput>(4096, "no device here"); });
    doc->startStop();
    EXPECT_FALSE(doc->playing());
    EXPECT_TRUE(showsPlay(*doc));
    EXPECT_EQ(doc->stateText(), QStringLiteral("a.acm cannot be played. No device here."));

    // With a working factory back in place, the same toggle starts playback: the failed attempt
    // left the document stopped, not half started.
    playback::setAudioOutputFactory(support::makeTrackedOutput);
    doc->startStop();
    EXPECT_TRUE(doc->playing());
    EXPECT_TRUE(showsPause(*doc));
}

TEST_F(DocumentCommonTest, RewindWhilePlayingKeepsPlaying) {
    TestDocument *doc = openTone("a.acm");
    ASSERT_TRUE(doc);
    doc->startStop();
    // 4096 of 8192 frames is half the tone, so the slider should stand near 0.5; the bound of 0.4
    // only makes sure there is something to rewind.
    doc->pump(4096);
    ASSERT_GT(doc->progress()->doubleValue(), 0.4);
    doc->rewind();
    EXPECT_TRUE(doc->playing());
    EXPECT_EQ(doc->renderer()->pct(), 0.0);
    EXPECT_EQ(doc->progress()->doubleValue(), 0.0);
    EXPECT_EQ(doc->timeButton()->text(), QStringLiteral("0:00:00"));
}

TEST_F(DocumentCommonTest, EndOfPlayRewindsTheRendererButNotTheDisplay) {
    TestDocument *waiting = openTone("waiting.acm");
    TestDocument *doc = openTone("a.acm", 8192);
    ASSERT_TRUE(doc && waiting);
    waiting->startStop();
    doc->startStop();
    ASSERT_TRUE(waiting->isSuspended());

    // Two pumps of 4096 deliver all 8192 frames. The slider reaches 1.0, yet the end of play comes
    // only with the next pump, so the time can be noted in between.
    doc->pump(4096);
    doc->pump(4096);
    EXPECT_EQ(doc->progress()->doubleValue(), 1.0);
    const QString lastTime = doc->timeButton()->text();
    doc->pump(4096); // the sources are exhausted: end of play, and a stale report after it
    EXPECT_FALSE(doc->playing());
    EXPECT_EQ(doc->renderer()->pct(), 0.0);
    EXPECT_TRUE(showsPlay(*doc));
    // The renderer is back at 0.0 while slider and time stay at the end. Code that refreshed the
    // display from the renderer after the end would break this.
    EXPECT_EQ(doc->progress()->doubleValue(), 1.0);
    EXPECT_EQ(doc->timeButton()->text(), lastTime);
    EXPECT_FALSE(waiting->playing()); // the end resumes nobody
}

TEST_F(DocumentCommonTest, ReportsAfterClosingChangeNothing) {
    TestDocument *doc = openTone("a.acm", 22050);
    ASSERT_TRUE(doc);
    doc->startStop();
    doc->pump(2048);
    const double shown = doc->progress()->doubleValue();
    ASSERT_GT(shown, 0.0);

    // A report waiting while the window closes.
    latestOutput()->pull(2048);
    // QPointer turns null when the document is deleted. It shows that closing only schedules the
    // deletion: the document outlives the late report and goes at flushDeletions.
    QPointer<TestDocument> alive(doc);
    ACMProgressSlider *progress = doc->progress();
    doc->close();
    EXPECT_TRUE(doc->_closing);
    EXPECT_FALSE(doc->playing());
    // Calls the progress handler directly, so the check does not depend on how reports are queued.
    // The slider pointer was taken before the close and is valid until the deletions are flushed.
    doc->acmProgress(doc->renderer());
    EXPECT_EQ(progress->doubleValue(), shown);
    playback::deliverNotifications(); // the waiting report
    ASSERT_TRUE(alive);
    EXPECT_EQ(progress->doubleValue(), shown);
    flushDeletions();
    EXPECT_FALSE(alive);
}

TEST_F(DocumentCommonTest, ClosingFlagAloneIgnoresReports) {
    TestDocument *doc = openTone("a.acm", 22050);
    ASSERT_TRUE(doc);
    doc->startStop();
    // Sets the flag without closing, to separate its effect from that of a stopped renderer. While
    // it is set playing() answers false and reports are dropped, but the audio can still be
    // pumped, and the first report after it is cleared moves the slider.
    doc->_closing = true;
    EXPECT_FALSE(doc->playing());
    doc->pump(2048);
    EXPECT_EQ(doc->progress()->doubleValue(), 0.0);
    doc->_closing = false;
    doc->pump(2048);
    EXPECT_GT(doc->progress()->doubleValue(), 0.0);
}

TEST_F(DocumentCommonTest, VolumeFromDefaultsAndButtons) {
    // The default has to be registered before the document opens, because slider and renderer are
    // expected to hold it from the start. 0.25 is exact in binary, so it compares equal as float
    // and as double.
    settings::UserSettings::shared().registerDefaults({{"defaultVol", 0.25}});
    TestDocument *doc = openTone("a.acm");
    ASSERT_TRUE(doc);
    EXPECT_EQ(doc->ampSlider()->doubleValue(), 0.25);
    EXPECT_EQ(doc->renderer()->amp(), 0.25);
    doc->setAmpHi();
    EXPECT_EQ(doc->ampSlider()->doubleValue(), 1.0);
    EXPECT_EQ(doc->renderer()->amp(), 1.0);
    doc->setAmpLo();
    EXPECT_EQ(doc->ampSlider()->doubleValue(), 0.0);
    EXPECT_EQ(doc->renderer()->amp(), 0.0);
    // One page step up from 0.0 is 0.1. The value passes through a float on its way to the
    // renderer, and 0.1f widened to double is not equal to 0.1, hence the cast in the expectation.
    doc->ampSlider()->triggerAction(QAbstractSlider::SliderPageStepAdd); // as the user would
    EXPECT_EQ(doc->renderer()->amp(), static_cast<double>(0.1f));        // read as a float
}

TEST_F(DocumentCommonTest, LoopButtonSwitchesLoopingAndShowsTheLoopPoint) {
    const std::string tone = writeACM(dir, "a.acm", 8192);
    TestDocument *doc = open<TestDocument>(tone);
    ASSERT_TRUE(doc);
    // The same tone twice gives two entries of equal length, so loop index 1 starts at 8192 of
    // 16384 frames, which is the 0.5 expected below.
    doc->setRenderer(ACMRenderer::initWithPlaylist({tone, tone}));
    doc->_renderer->setLoopIndex(1);
    doc->loopButton()->click();
    EXPECT_TRUE(doc->renderer()->loops());
    EXPECT_EQ(doc->progress()->cell().loopPct(), 0.5);
    doc->loopButton()->click();
    EXPECT_FALSE(doc->renderer()->loops());
}

TEST_F(DocumentCommonTest, StartButtonShowsTheAlternateImageWhilePressed) {
    TestDocument *doc = openTone("a.acm");
    ASSERT_TRUE(doc);
    const auto &images = TransportPanel::buttonImages();
    // Null icons share the cacheKey 0 and would compare equal, so the comparisons below mean
    // something only if the images were loaded.
    ASSERT_FALSE(images.play.isNull());
    ASSERT_FALSE(images.pauseBlue.isNull());
    // Press and release are sent apart so that the icon can be read while the button is down. The
    // release completes the click, which starts playback and changes the image to pause.
    QTest::mousePress(doc->startStopButton(), Qt::LeftButton);
    EXPECT_EQ(doc->startStopButton()->icon().cacheKey(), images.playBlue.cacheKey());
    QTest::mouseRelease(doc->startStopButton(), Qt::LeftButton);
    EXPECT_TRUE(doc->playing());
    EXPECT_EQ(doc->startStopButton()->icon().cacheKey(), images.pause.cacheKey());
}

TEST(AIFFFilenameTest, ReplacesTheExtension) {
    // The folder is dropped and only the last extension is replaced: a.b.wav gives a.b.aiff. A
    // leading dot does not start an extension, so .hidden keeps its whole name.
    const std::pair<const char *, const char *> cases[] = {{"/music/song.acm", "song.aiff"},
                                                           {"/x/a.b.wav", "a.b.aiff"},
                                                           {"/x/name", "name.aiff"},
                                                           {"/x/.hidden", ".hidden.aiff"}};
    for (const auto &[path, name] : cases) {
        TestDocument doc;
        doc.setFilePath(path);
        EXPECT_EQ(doc.AIFFFilename(), QString::fromLatin1(name)) << path;
    }
}

// Starts each test with the document open and its export dialog showing. A failed assertion in
// SetUp keeps the test body from running, so the tests use both pointers without checking them
// again.
class SaveDialogTest : public DocumentCommonTest {
protected:
    void SetUp() override {
        DocumentCommonTest::SetUp();
        doc = openTone("tone.acm");
        ASSERT_TRUE(doc);
        // The call returns while the dialog is still open, so the tests can act on it without a
        // nested event loop.
        doc->testWindow()->exportAIFF();
        dialog = doc->window()->findChild<QFileDialog *>();
        ASSERT_TRUE(dialog);
        ASSERT_TRUE(dialog->isVisible());
        // A fresh, empty folder lets a test see that nothing at all was written.
        std::filesystem::create_directory(dir.path() / "out");
    }

    QString target(const char *name) const {
        return QString::fromStdString((dir.path() / "out" / name).string());
    }

    // As the user does: pick the folder, type the name.
    void choose(const char *name) {
        dialog->setDirectory(QString::fromStdString((dir.path() / "out").string()));
        // This is the object name of the line edit inside Qt's own file dialog; a native dialog
        // has no such child. The assertion below leaves only this helper, not the calling test.
        auto *edit = dialog->findChild<QLineEdit *>("fileNameEdit");
        ASSERT_TRUE(edit);
        edit->setText(QString::fromLatin1(name));
    }

    TestDocument *doc = nullptr;
    // A child of the document's window. It dangles once a finished dialog has been deleted, so a
    // further export must look it up again.
    QFileDialog *dialog = nullptr;
};

TEST_F(SaveDialogTest, IsAWindowModalDialogWithTheSuggestedName) {
    EXPECT_EQ(dialog->windowModality(), Qt::WindowModal);
    EXPECT_EQ(dialog->parentWidget(), doc->window());
    EXPECT_EQ(dialog->acceptMode(), QFileDialog::AcceptSave);
    EXPECT_EQ(QFileInfo(dialog->selectedFiles().value(0)).fileName(), QStringLiteral("tone.aiff"));
}

TEST_F(SaveDialogTest, CancelExportsNothing) {
    // A name is filled in first, so that the empty folder shows the effect of cancelling and not
    // of a missing name.
    choose("tone.aiff");
    dialog->reject();
    flushDeletions();
    EXPECT_TRUE(std::filesystem::is_empty(dir.path() / "out"));
    EXPECT_FALSE(doc->window()->findChild<QFileDialog *>());
    EXPECT_TRUE(messageBoxes().empty());
}

// Notes whether the file exists when the dialog goes away.
class HideWatcher : public QObject {
public:
    explicit HideWatcher(QString path) : _path(std::move(path)) {}
    // Records only the first Hide, so a later one cannot overwrite the answer. Returning false
    // lets the event go on to the dialog.
    bool eventFilter(QObject *, QEvent *event) override {
        if (event->type() == QEvent::Hide && existedAtHide < 0)
            existedAtHide = QFile::exists(_path) ? 1 : 0;
        return false;
    }
    // -1 until a Hide is seen, then 1 if the file existed at that moment and 0 if not; a dialog
    // that never hides therefore fails the check too.
    int existedAtHide = -1;

private:
    QString _path;
};

TEST_F(SaveDialogTest, ConfirmWritesTheFileBeforeTheDialogGoes) {
    doc->startStop();
    doc->pump(2048);
    const double position = doc->renderer()->pct();

    const QString path = target("chosen"); // the extension is added
    HideWatcher watcher(path + ".aiff");
    dialog->installEventFilter(&watcher);
    choose("chosen");
    // QFileDialog declares accept as protected, while it is public in QDialog. The call is
    // virtual, so the cast still runs the file dialog's own version.
    static_cast<QDialog *>(dialog)->accept(); // as the Save button does
    EXPECT_EQ(watcher.existedAtHide, 1);
    QFile written(path + ".aiff");
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    // An AIFF file begins with the id FORM, a size of four bytes and the form type, so 12 bytes
    // cover both names and the type sits at byte 8.
    const QByteArray head = written.read(12);
    EXPECT_EQ(head.left(4), QByteArray("FORM"));
    EXPECT_EQ(head.mid(8, 4), QByteArray("AIFF"));
    // The document's own renderer is untouched.
    EXPECT_TRUE(doc->playing());
    EXPECT_EQ(doc->renderer()->pct(), position);
    EXPECT_TRUE(messageBoxes().empty());
}

// The dialog offers every format, the name's extension picks one (AIFF for a name that asks for
// none), and choosing another kind of file gives a bare name that kind's extension.
TEST_F(SaveDialogTest, TheNamesExtensionPicksTheFormat) {
    // The order matters: the kind numbers in the cases below are indexes into this list.
    const QStringList kinds = {"AIFF (*.aiff *.aif)", "WAV (*.wav)", "FLAC (*.flac)",
                               "ACM (*.acm)"};
    EXPECT_EQ(dialog->nameFilters(), kinds);
    EXPECT_EQ(dialog->selectedNameFilter(), kinds[0]);
    // Gets rid of the dialog opened by SetUp, so that the lookup in the loop finds the one just
    // opened.
    dialog->reject();
    flushDeletions();

    struct Case {
        const char *name;
        int kind;         // the kind of file selected in the dialog
        const char *file; // what is written
        QByteArray head;  // its first bytes, from byte `at`
        int at;
    };
    // A known extension wins and its case does not matter. An unknown one such as .txt is kept in
    // the name, and the content is AIFF. A bare name takes the extension of the selected kind:
    // wave with kind 1 becomes wave.wav.
    const Case cases[] = {
        {"chosen.wav", 0, "chosen.wav", "WAVE", 8},
        {"chosen.flac", 0, "chosen.flac", "fLaC", 0},
        {"CHOSEN.AIF", 0, "CHOSEN.AIF", "AIFF", 8},
        {"chosen.acm", 0, "chosen.acm", "\x97\x28\x03", 0},
        {"chosen.txt", 0, "chosen.txt", "AIFF", 8},
        // Names of their own: a file that exists already would be asked about first.
        {"bare", 0, "bare.aiff", "AIFF", 8},
        {"wave", 1, "wave.wav", "WAVE", 8},
        {"flac", 2, "flac.flac", "fLaC", 0},
        {"games", 3, "games.acm", "\x97\x28\x03", 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.name) + " as " + kinds[c.kind].toStdString());
        doc->testWindow()->exportAIFF();
        dialog = doc->window()->findChild<QFileDialog *>();
        ASSERT_TRUE(dialog);
        auto *kind = dialog->findChild<QComboBox *>("fileTypeCombo");
        ASSERT_TRUE(kind);
        // As the combo box tells the user's pick.
        kind->setCurrentIndex(c.kind);
        // setCurrentIndex called from code does not send these two signals, which Qt keeps for
        // picks by the user, so they are emitted by hand.
        emit kind->activated(c.kind);
        emit kind->textActivated(kind->itemText(c.kind));
        choose(c.name);
        static_cast<QDialog *>(dialog)->accept(); // as the Save button does
        // Deletes the accepted dialog before the next round; otherwise findChild could return the
        // old one.
        flushDeletions();
        QFile written(target(c.file));
        ASSERT_TRUE(written.open(QIODevice::ReadOnly));
        // Reads up to the end of the expected bytes and drops those before them: for WAVE at 8 it
        // reads 12 and compares the last 4.
        EXPECT_EQ(written.read(c.at + c.head.size()).mid(c.at), c.head);
        EXPECT_TRUE(messageBoxes().empty());
    }
    // The games' own format, read back.
    sources::Opened source = sources::open(target("games.acm").toStdString());
    ASSERT_TRUE(source);
    EXPECT_EQ(sources::kindOf(*source->data()), sources::Kind::ACM);
    EXPECT_EQ(source->channels(), 2u);
    // The same 8192 frames that openTone wrote, so the export neither lost nor padded any.
    EXPECT_EQ(source->PCMTotal(), 8192u);
}

TEST_F(SaveDialogTest, AFailedExportIsShownOnTheWindow) {
    // The folders in this name do not exist under the target folder, so the file cannot be
    // created. The message names only the last part, tone.aiff.
    choose("missing/dir/tone.aiff");
    static_cast<QDialog *>(dialog)->accept(); // as the Save button does
    flushEvents();
    const std::vector<QMessageBox *> boxes = messageBoxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0]->parentWidget(), doc->window());
    EXPECT_EQ(boxes[0]->windowModality(), Qt::WindowModal);
    EXPECT_EQ(boxes[0]->text(), QStringLiteral("The file “tone.aiff” could not be written."));
    EXPECT_FALSE(boxes[0]->informativeText().isEmpty());
}

} // namespace
} // namespace uitest
