/*
 * Opens sounds and playlists and checks what the user then meets: the renderer's figures, the loop
 * and epilogue controls, the state line and the error texts. Most tests go through open(), and so
 * through the document controller with its window and message boxes; the refusal tests call read()
 * on a bare ACMDocument to get at the error itself. Playlists go through the real mus.py unless a
 * ScriptResources is alive, which must then outlast the opening. Expected positions are fractions
 * of the total frame count, worked out from the frames written into the fixtures.
 */
#include "tests/app/app_fixture.h"

#include "file_names/file_names.h"
#include "mus/script.h"
#include "ui/acm_document_window.h"
#include "ui/acm_progress_slider.h"
#include "ui/document_controller.h"
#include "ui/document_types.h"
#include "ui/double_slider.h"
#include "ui/error.h"

#include <QAbstractButton>
#include <QLabel>
#include <QMessageBox>
#include <QRegularExpression>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>

namespace apptest {
namespace {

// The helpers find widgets by object name, so renaming one in the window makes them return null
// here rather than fail to compile.
ACMProgressSlider *progressOf(ACMDocument *doc) {
    return doc->window()->findChild<ACMProgressSlider *>(QStringLiteral("progress"));
}

QAbstractButton *loopButtonOf(ACMDocument *doc) {
    return doc->window()->findChild<QAbstractButton *>(QStringLiteral("loopButton"));
}

ACMDocumentWindow *windowOf(ACMDocument *doc) {
    // Unchecked: it relies on an ACMDocument's window being an ACMDocumentWindow.
    return static_cast<ACMDocumentWindow *>(doc->window());
}

// The epilogue button (none once removed) and its caption.
QAbstractButton *epilogueButtonOf(ACMDocument *doc) {
    return doc->window()->findChild<QAbstractButton *>(QStringLiteral("epilogueButton"));
}

QAbstractButton *epilogueStateOf(ACMDocument *doc) {
    return doc->window()->findChild<QAbstractButton *>(QStringLiteral("epilogueStateButton"));
}

// What the user is told of a refused read.
ui::Error refusal(ACMDocument &doc, const std::string &path, const QString &type) {
    const base::Status read = doc.read(QString::fromStdString(path), type);
    EXPECT_FALSE(read);
    // A read that succeeds has no failure to ask for, so after the failed expectation the caller
    // gets an empty error and goes on to report its own mismatches.
    return read ? ui::Error() : ui::openError(QString::fromStdString(path), read.failure());
}

// A stand-in for mus.py that prints a fixed playlist: the files, then the raw plist of the rest.
std::string playlistScript(const std::vector<std::string> &files, const std::string &rest) {
    // With one file and a loop entry as rest, the dict holds the key files with an array of one
    // string, followed by the key loop and its value. An empty rest leaves the files alone.
    std::ostringstream plist;
    plist << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>"
          << "<key>files</key><array>";
    for (const std::string &file : files) plist << "<string>" << file << "</string>";
    plist << "</array>" << rest << "</dict></plist>\n";
    return printingScript(plist.str());
}

using DocumentTest = AppTest;

// Each case has 3000 frames, in one channel behind a WAVC header and in two without. The epilogue
// button must be gone altogether, while its caption stays in the window with no text.
TEST_F(DocumentTest, SoundFileOpensAsAOneEntryPlaylistWithoutEpilogueControls) {
    struct Case {
        const char *name;
        bool wavc;
        QString type;
    };
    const Case cases[] = {{"tone.acm", false, ui::kACMType},
                          {"voice.wav", true, ui::kWAVType},
                          {"unnamed", true, ui::kWAVType}}; // typed by its WAVC header
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ACMDocument *doc = open(writeACM(dir, c.name, 3000, c.wavc));
        ASSERT_TRUE(doc);
        EXPECT_EQ(doc->fileType(), c.type);
        ASSERT_TRUE(doc->renderer());
        EXPECT_EQ(doc->renderer()->totalPCM(), 3000u);
        EXPECT_EQ(doc->renderer()->channels(), c.wavc ? 1u : 2u);
        EXPECT_FALSE(doc->haveEpilogue());
        EXPECT_EQ(epilogueButtonOf(doc), nullptr);
        EXPECT_EQ(doc->window()->findChild<QAbstractButton *>("epilogueButton"), nullptr);
        ASSERT_TRUE(epilogueStateOf(doc));
        EXPECT_EQ(epilogueStateOf(doc)->text(), QString());
        EXPECT_EQ(doc->renderer()->epilogueState(), EpilogueNone);

        // The registered defaults: looping on, half volume.
        EXPECT_TRUE(loopButtonOf(doc)->isChecked());
        EXPECT_TRUE(doc->renderer()->loops());
        EXPECT_DOUBLE_EQ(doc->renderer()->amp(), 0.5);
        EXPECT_DOUBLE_EQ(doc->window()->findChild<DoubleSlider *>("ampSlider")->doubleValue(), 0.5);
        EXPECT_EQ(progressOf(doc)->doubleValue(), 0.0);
        EXPECT_EQ(progressOf(doc)->cell().loopPct(), 0.0);

        // Grows sideways only.
        ACMWindow *window = doc->window();
        // Equal limits fix the height, while the width keeps room to grow.
        EXPECT_EQ(window->minimumHeight(), window->maximumHeight());
        EXPECT_GT(window->maximumWidth(), window->minimumWidth());
        // The window and document go only once events run, so the flush clears them away before
        // the next case opens its own.
        doc->close();
        flushEvents();
    }
}

TEST_F(DocumentTest, LoopEntryFromTheScriptAsNumberOrDigitString) {
    const std::vector<std::string> files = {
        writeACM(dir, "a.acm", 1000), writeACM(dir, "b.acm", 2000), writeACM(dir, "c.acm", 3000),
        writeACM(dir, "d.acm", 4000)};
    struct Case {
        const char *loop; // the plist entry, empty for none
        uint64_t index;
        double loopPct;
    };
    // The loop point is the share of frames that come before the entry: for entry 2 that is 1000 +
    // 2000 of 10000, for entry 3 it is 6000 of 10000. There are four files, so 7 is out of range
    // and, like a string that is no number, falls back to entry 0.
    const Case cases[] = {
        {"", 0, 0.0},
        {"<key>loop</key><integer>0</integer>", 0, 0.0},
        {"<key>loop</key><string>2</string>", 2, 3000.0 / 10000.0},
        {"<key>loop</key><integer>3</integer>", 3, 6000.0 / 10000.0},
        {"<key>loop</key><string>7</string>", 0, 0.0}, // beyond the playlist: ignored
        {"<key>loop</key><string>x</string>", 0, 0.0},
    };
    const std::string mus = dir.write("list.mus", std::string("list\n"));
    for (const Case &c : cases) {
        SCOPED_TRACE(c.loop);
        // Made anew for each case and alive until the end of the loop body, so the document is
        // opened with this case's script.
        ScriptResources resources(playlistScript(files, c.loop));
        ACMDocument *doc = open(mus);
        ASSERT_TRUE(doc);
        ASSERT_TRUE(doc->renderer());
        EXPECT_EQ(doc->renderer()->totalPCM(), 10000u);
        EXPECT_EQ(doc->renderer()->loopIndex(), c.index);
        EXPECT_EQ(doc->renderer()->loopPct(), c.loopPct);
        EXPECT_EQ(progressOf(doc)->cell().loopPct(), c.loopPct);
        EXPECT_FALSE(doc->haveEpilogue());
        doc->close();
        flushEvents();
    }
}

TEST_F(DocumentTest, EmptyEpilogueListRemovesTheButtonAndGivesTheRendererNone) {
    const std::vector<std::string> files = {writeACM(dir, "a.acm", 1000),
                                            writeACM(dir, "b.acm", 1000)};
    // The key is present but its array is empty, which has to count the same as having no
    // epilogues.
    ScriptResources resources(playlistScript(files, "<key>epilogues</key><array/>"));
    ACMDocument *doc = open(dir.write("list.mus", std::string("list\n")));
    ASSERT_TRUE(doc);
    EXPECT_FALSE(doc->haveEpilogue());
    EXPECT_EQ(epilogueButtonOf(doc), nullptr);
    EXPECT_EQ(epilogueStateOf(doc)->text(), QString());

    // Without an epilogue list the renderer ignores every request for an ending.
    doc->renderer()->setDoesLoop(false);
    // Looping off and an ending asked for are what lead to other epilogue states in the tests
    // below; here the state must stay at none.
    doc->renderer()->doEpilogue(true);
    EXPECT_EQ(doc->renderer()->epilogueState(), EpilogueNone);
}

TEST_F(DocumentTest, PlaylistWithoutLoopingShowsTheFinalEpilogueAtTheEnd) {
    // Set before the document opens, because it takes its loop switch from the default at that
    // point.
    setDefaults({{"defaultLoop", 0}});
    // Only C has an ending. The three parts make 6000 frames and the ending 500, so it spans
    // 6000/6500 to the very end of the bar.
    const std::string mus = writeMUS(dir, "SONG", {{"A", 1000}, {"B", 2000}, {"C", 3000, 500}});
    ACMDocument *doc = open(mus);
    ASSERT_TRUE(doc);
    EXPECT_TRUE(doc->haveEpilogue());
    EXPECT_FALSE(loopButtonOf(doc)->isChecked());
    EXPECT_EQ(doc->renderer()->epilogueState(), EpilogueAtEnd);
    EXPECT_EQ(progressOf(doc)->cell().epilogueStartPct(), 6000.0 / 6500.0);
    EXPECT_EQ(progressOf(doc)->cell().epilogueEndPct(), 1.0);
    ASSERT_TRUE(epilogueButtonOf(doc));
    EXPECT_TRUE(epilogueButtonOf(doc)->isEnabled());
    EXPECT_TRUE(epilogueButtonOf(doc)->isVisible());
    EXPECT_EQ(epilogueStateOf(doc)->text(), QString());
}

TEST_F(DocumentTest, EpilogueButtonFollowsTheRequestedEndingThroughToTheEnd) {
    // Both parts have endings of different lengths, so the figures below show which one was taken:
    // A's 3000 frames, not B's 2000.
    const std::string mus = writeMUS(dir, "SONG", {{"A", 6000, 3000}, {"B", 6000, 2000}});
    ACMDocument *doc = open(mus);
    ASSERT_TRUE(doc);
    QAbstractButton *button = epilogueButtonOf(doc);
    QAbstractButton *title = epilogueStateOf(doc);
    ASSERT_TRUE(button);
    EXPECT_TRUE(loopButtonOf(doc)->isChecked());
    EXPECT_EQ(doc->renderer()->epilogueState(), EpilogueNone);

    doc->startStop();
    // One pull is 1024 frames, well inside A's 6000, so the click asks for the ending that follows
    // A.
    pull();
    button->click();
    flushEvents();
    EXPECT_EQ(doc->renderer()->epilogueState(), EpilogueWillPlay);
    EXPECT_FALSE(button->isEnabled());
    // The click also turns looping off, in the switch as well as in the renderer.
    EXPECT_FALSE(loopButtonOf(doc)->isChecked());
    EXPECT_FALSE(doc->renderer()->loops());
    EXPECT_EQ(title->text(), QStringLiteral("The ending plays next"));
    // The total is now both parts and A's ending, 6000 + 3000 + 6000 = 15000 frames; B's ending is
    // not counted. A's ending lies from 6000 to 9000.
    EXPECT_EQ(progressOf(doc)->cell().epilogueStartPct(), 6000.0 / 15000.0);
    EXPECT_EQ(progressOf(doc)->cell().epilogueEndPct(), 9000.0 / 15000.0);

    ASSERT_TRUE(pumpUntil([&] { return doc->renderer()->epilogueState() == EpiloguePlaying; }));
    flushEvents();
    EXPECT_FALSE(button->isEnabled());
    EXPECT_EQ(title->text(), QStringLiteral("Playing the ending"));
    EXPECT_EQ(progressOf(doc)->cell().epilogueStartPct(), 6000.0 / 15000.0);

    // B is never played: the ending closes the piece, and the final epilogue is pending again.
    ASSERT_TRUE(pumpUntil([&] { return !doc->playing(); }));
    flushEvents();
    // Looping is still off after the click, so the rewound piece is back in the state of a
    // playlist opened without looping: button enabled, no caption.
    EXPECT_EQ(doc->renderer()->epilogueState(), EpilogueAtEnd);
    EXPECT_TRUE(button->isEnabled());
    EXPECT_EQ(title->text(), QString());
    EXPECT_EQ(doc->renderer()->pct(), 0.0);
}

TEST_F(DocumentTest, StateReportsAfterTheWindowStartedClosingChangeNothing) {
    ACMDocument *doc = open(writeMUS(dir, "SONG", {{"A", 2000, 1000}}));
    ASSERT_TRUE(doc);
    QAbstractButton *button = epilogueButtonOf(doc);
    QAbstractButton *title = epilogueStateOf(doc);
    doc->close(); // the window and the document go once the event loop runs
    doc->renderer()->doEpilogue(true);
    // The report is delivered by hand: flushing events here would delete the document and the two
    // widgets before they could be checked.
    doc->acmEpilogueStateChanged(doc->renderer());
    EXPECT_TRUE(button->isEnabled());
    EXPECT_EQ(title->text(), QString());
    // From here on doc, button and title point to deleted objects.
    flushEvents();
}

// A stream cut short, alone or in a playlist, plays short; the state line says where it ended
// and why, as the decoder found it.
TEST_F(DocumentTest, ASoundThatStopsShortSaysWhereAndWhy) {
    // Looping must be off, or the waits for playing to end below would run into their pull limit.
    setDefaults({{"defaultLoop", 0}});
    // Ten seconds at 22050 frames a second, which gives the 0:00:10 and the 220500 frames in the
    // expected text.
    const std::string whole = writeACM(dir, "whole.acm", 22050 * 10);
    std::ifstream in(whole, std::ios::binary);
    // The empty braces make the end-of-stream iterator, so the whole file is read.
    const std::string bytes{std::istreambuf_iterator<char>(in), {}};
    const std::string cut = dir.write("cut.acm", bytes.substr(0, bytes.size() / 3));
    writeACM(dir, "SONG/SONGA.acm", 1000);
    dir.write("SONG/SONGB.acm", bytes.substr(0, bytes.size() / 3));
    // Written by hand, since writeMUS makes only whole parts: A is intact and B is the cut stream.
    const std::string mus = dir.write("SONG.mus", std::string("SONG\n2\nA\nB\n"));
    // For the playlist the line must name the sound, SONGB.acm, and give that sound's own length,
    // without A's 1000 frames. The second at which it ends is left open from 1 to 9, as a third of
    // the bytes need not hold a third of the frames.
    const QRegularExpression said("^(cut|SONGB)\\.acm ends after 0:00:0[1-9] of 0:00:10\\. [^:]+ "
                                  "at frame \\d+ of 220500\\.$");
    for (const std::string &path : {cut, mus}) {
        SCOPED_TRACE(path);
        ACMDocument *doc = open(path);
        ASSERT_TRUE(doc);
        auto *state = doc->window()->findChild<QLabel *>(QStringLiteral("stateText"));
        ASSERT_TRUE(state);
        EXPECT_TRUE(state->isHidden());
        doc->renderer()->waitForSeekIndex();
        doc->startStop();
        ASSERT_TRUE(pumpUntil([&] { return !doc->playing(); }));
        EXPECT_TRUE(said.match(state->text()).hasMatch()) << state->text().toStdString();
        EXPECT_FALSE(state->isHidden());
        // The label was hidden until now; the window has to take on the height its layout asks for
        // with the line showing.
        EXPECT_EQ(doc->window()->height(), doc->window()->sizeHint().height()) << "it grew";
        doc->close();
        flushEvents();
    }
    // An intact sound says nothing.
    ACMDocument *doc = open(whole);
    ASSERT_TRUE(doc);
    doc->renderer()->waitForSeekIndex();
    doc->startStop();
    // 220500 frames need about 216 pulls of 1024, so the limit only matters if the sound never
    // stops.
    ASSERT_TRUE(pumpUntil([&] { return !doc->playing(); }, 5000));
    EXPECT_TRUE(doc->window()->findChild<QLabel *>(QStringLiteral("stateText"))->isHidden());
}

// A name is bytes: a folder copied from a Latin-1 disc opens, and exports are written under the
// name given.
TEST_F(DocumentTest, NamesThatAreNotUTF8OpenAndExportExactly) {
    // E9 and F6 are é and ö in Latin-1 but no valid UTF-8 as they stand here. A hex escape
    // swallows every hex digit after it, so the character that follows must not be one.
    const std::string sound = writeACM(dir, "Caf\xe9/s\xf6und.acm", 1000);
    // Laid out by hand, because writeMUS would put the folder into each part's file name and into
    // the list's first line.
    writeACM(dir, "Caf\xe9/SONG/SONGA.acm", 1000);
    writeACM(dir, "Caf\xe9/SONG/SONGB.acm", 2000);
    writeACM(dir, "Caf\xe9/SONG/SONGBE.acm", 500);
    const std::string mus = dir.write("Caf\xe9/SONG.mus", std::string("SONG\n2\nA\nB @TAG BE\n"));
    for (const std::string &path : {sound, mus}) {
        SCOPED_TRACE(path);
        ACMDocument *doc = open(path);
        ASSERT_TRUE(doc);
        // The path must come back byte for byte after its trip through QString.
        EXPECT_EQ(file_names::toBytes(doc->filePath()), path);
        EXPECT_GE(doc->renderer()->totalPCM(), 1000u);
    }
    ACMDocument *doc = open(sound);
    const std::string output = (dir.path() / "Caf\xe9/\xe9t\xe9.aiff").string();
    // Called directly with the chosen name, so no dialog has to be worked; the name holds bytes
    // outside UTF-8 in both the folder and the file.
    windowOf(doc)->finishExport({true, {file_names::fromBytes(output)}});
    EXPECT_TRUE(messageBoxes().empty());
    EXPECT_TRUE(std::filesystem::is_regular_file(output));
}

// A sound that does not open, or a playlist none of whose sounds open, says which file and why.
TEST_F(DocumentTest, WhatDoesNotPlayIsNamedWithItsReason) {
    const std::string riff = dir.write("voice.wav", std::string("RIFF\x24\0\0\0WAVEfmt "));
    dir.write("TOWN/TOWNA.acm", std::string());
    const std::string town = dir.write("TOWN.mus", std::string("TOWN\n1\nA\n"));
    dir.write("TWO/TWOA.acm", std::string());
    // TWOB.acm is never written, yet the message is expected to give the reason for the first
    // sound only. A list with a single entry, as in TOWN, gets that reason without the general
    // sentence before it.
    const std::string two = dir.write("TWO.mus", std::string("TWO\n2\nA\nB\n"));
    const struct {
        std::string path;
        const char *text;
        const char *reason;
    } cases[] = {
        {riff, "The file “voice.wav” could not be opened.",
         "Not an ACM stream or an Ogg Vorbis file."},
        {town, "The file “TOWN.mus” could not be opened.", "TOWNA.acm: The file is empty."},
        {two, "The file “TWO.mus” could not be opened.",
         "None of the playlist's sounds can be opened.\nTWOA.acm: The file is empty."},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(open(c.path), nullptr);
        const std::vector<QMessageBox *> boxes = messageBoxes();
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0]->text(), QString::fromUtf8(c.text));
        EXPECT_EQ(boxes[0]->informativeText(), QString::fromUtf8(c.reason));
        // Closed and flushed away, so that the next case again finds exactly one box.
        boxes[0]->close();
        flushEvents();
    }
}

TEST_F(DocumentTest, TypeItDoesNotHandleIsRefusedWithTheTypeName) {
    // The contents are a proper ACM stream: it is the type handed to read() that gets refused, and
    // the message quotes that type's raw name.
    const std::string path = writeACM(dir, "archive.bif", 100);
    ACMDocument doc;
    const ui::Error error = refusal(doc, path, ui::kBIFFType);
    EXPECT_EQ(error.domain, QStringLiteral("Skaldwick"));
    EXPECT_EQ(error.code, -1);
    EXPECT_EQ(error.text, QStringLiteral("Skaldwick cannot open files of type “__BIFF__”."));
    EXPECT_EQ(error.filePath, QString::fromStdString(path));
    EXPECT_FALSE(doc.renderer());
}

TEST_F(DocumentTest, ScriptThatFailsIsReportedWithWhatItWroteToStandardError) {
    const std::string empty = dir.write("empty.mus", std::string());
    {
        // The real script on a file that is no playlist.
        ACMDocument doc;
        const ui::Error error = refusal(doc, empty, ui::kMUSType);
        EXPECT_EQ(error.domain, QStringLiteral("Skaldwick"));
        // A failed playlist has code -2, an unhandled type -1.
        EXPECT_EQ(error.code, -2);
        EXPECT_EQ(error.text, QStringLiteral("The playlist “empty.mus” could not be read."));
        EXPECT_EQ(error.informativeText,
                  QStringLiteral("The file is empty; its first line should give the playlist's "
                                 "name."));
        EXPECT_EQ(error.filePath, QString::fromStdString(empty));
    }
    struct Case {
        std::string script;
        std::string interpreter; // empty: the system's
        std::string detail;
    };
    const Case cases[] = {
        {printingScript("no plist here\n", "a first line\nline 2 is broken\n"), "",
         "Line 2 is broken."},
        {printingScript("no plist here\n"), "", "The playlist script printed no property list."},
        {printingScript("", "exit before reading\n", 1), "", "Exit before reading."},
        // The interpreter, not the script, is the program: the script need not be executable,
        // and a missing interpreter says so.
        {printingScript("no plist here\n"), "/nonexistent/python3",
         "/mus.py cannot run: its interpreter /nonexistent/python3 is missing."},
    };
    // The interpreter is a setting of the whole process, so it is kept here and put back after
    // each case. The checks in between are EXPECTs, which do not leave the loop early and skip
    // that.
    const QString interpreter = mus::scriptInterpreter();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.script);
        ScriptResources resources(c.script);
        if (!c.interpreter.empty())
            mus::setScriptInterpreter(QString::fromStdString(c.interpreter));
        ACMDocument doc;
        const ui::Error error = refusal(doc, empty, ui::kMUSType);
        EXPECT_EQ(error.text, QStringLiteral("The playlist “empty.mus” could not be read."));
        // Only a part is compared, since the last message begins with the path of a temporary
        // folder.
        EXPECT_TRUE(error.informativeText.contains(QString::fromStdString(c.detail)))
            << error.informativeText.toStdString();
        mus::setScriptInterpreter(interpreter);
    }
}

// The same failure as the real script's above, now through the document controller: no document
// may stay behind, and the error has to reach the user in a single box.
TEST_F(DocumentTest, FailedPlaylistOpensNoWindowAndTellsTheUser) {
    const std::string empty = dir.write("empty.mus", std::string());
    EXPECT_EQ(open(empty), nullptr);
    EXPECT_TRUE(ui::DocumentController::shared().documents().empty());
    const std::vector<QMessageBox *> boxes = messageBoxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0]->text(), QStringLiteral("The playlist “empty.mus” could not be read."));
    EXPECT_TRUE(boxes[0]->informativeText().endsWith(
        QStringLiteral("its first line should give the playlist's name.")))
        << boxes[0]->informativeText().toStdString();
}

TEST_F(DocumentTest, ScriptOutputWithoutFilesOpensNothingAndSaysSo) {
    // A well-formed property list that lacks only the key files, so its message differs from the
    // one for output that is no property list.
    ScriptResources resources(printingScript(
        "<plist version=\"1.0\"><dict><key>loop</key><integer>1</integer></dict></plist>\n"));
    ACMDocument doc;
    const ui::Error error = refusal(doc, dir.write("x.mus", std::string("x")), ui::kMUSType);
    EXPECT_EQ(error.text, QStringLiteral("The playlist “x.mus” could not be read."));
    EXPECT_EQ(error.informativeText, QStringLiteral("The playlist script gave no list of files."));
    EXPECT_FALSE(doc.renderer());
}

} // namespace
} // namespace apptest
