/*
 * Runs the built skaldwick-cli on small files made for each test and checks its exit status, its
 * two outputs and the files it writes. The fixtures lay out a playlist, a game folder or a short
 * playable playlist in a temporary folder, runCli runs the tool there, and json or readAudioFile
 * turns the result into something to compare. The fixtures' sounds are encoded losslessly, so the
 * generated samples are also what an export must hold, value for value. Status 0 means success, 1
 * a file or sound that failed, 2 a command line that was refused.
 */
#include "browse/size_text.h"
#include "file_names/file_names.h"
#include "playback/renderer.h"
#include "tests/cli/cli_fixture.h"
#include "tests/support/acm_writer.h"
#include "tests/support/archive_builder.h"
#include "tests/support/decoded.h"
#include "tests/support/patience.h"
#include "tests/support/sound_files.h"
#include "waveform/waveform.h"

#include <QDir>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QSettings>

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <set>
#include <sndfile.h>

#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

namespace {

using namespace clitest;
using support::Pcm;

// T.mus plays A, B, C; its export is those three and then the final ending CE, never AE.
struct PlaylistFixture {
    support::TempDir dir;
    // Each sound has its own seed and its own length, so a wrong entry, a wrong order or a wrong
    // ending shows in the samples and already in the frame count.
    Pcm a = sound(2, 4410, 1), b = sound(2, 3000, 2), c = sound(2, 5000, 3);
    Pcm ae = sound(2, 2000, 4), ce = sound(2, 2500, 5);
    std::string mus;

    PlaylistFixture() {
        dir.write("T/TA.acm", acm(a));
        dir.write("T/TB.acm", acm(b));
        dir.write("T/TC.acm", acm(c));
        dir.write("T/TAE.acm", acm(ae));
        dir.write("T/TCE.acm", acm(ce));
        // T is the playlist's name and also the folder and prefix of its files, so A means
        // T/TA.acm. Three entries follow: A has the ending AE, B has none, and C goes on at B,
        // which makes the loop index 1, and has the ending CE.
        mus = dir.write("T.mus", std::string("T\n3\nA @TAG AE\nB\nC B @TAG CE\n"));
    }
    std::string path(const std::string &relative) const { return (dir.path() / relative).string(); }
};

// A game folder: one archive of six file entries, four of them listed sounds (positions 1-4:
// HELLO, CAFE, an unnamed one, and one whose name tries to climb out of a folder).
struct GameFixture {
    support::TempDir dir;
    Pcm hello = sound(2, 3000, 11), cafe = sound(1, 2000, 12), unnamed = sound(2, 1000, 13),
        evil = sound(2, 1200, 14);
    // Six entries of which the listing shows four. Index 3 is given another type than the sounds,
    // and index 5 has the sounds' type but starts as a RIFF file; both are expected to be absent.
    std::vector<std::vector<uint8_t>> bytes = {acm(hello),   acm(cafe, true),
                                               acm(unnamed), support::bytesOf("not a sound"),
                                               acm(evil),    support::bytesOf("RIFF\0\0\0\0WAVE")};
    std::string archive;

    GameFixture() {
        using support::makeLocator;
        std::vector<support::BiffEntry> entries;
        for (uint32_t i = 0; i < bytes.size(); ++i)
            entries.push_back({makeLocator(0, i), static_cast<uint16_t>(i == 3 ? 1 : 4), bytes[i]});
        archive = dir.write("data/SOUNDS.BIF", support::buildBiff(entries));
        // The index names three of the entries. Index 2 gets no name here, which makes it the
        // unnamed sound at position 3.
        dir.write("chitin.key",
                  support::buildKey({{"data:SOUNDS.BIF", 1}}, {{"HELLO", 4, makeLocator(0, 0)},
                                                               {"CAFE", 4, makeLocator(0, 1)},
                                                               {"../EVIL", 4, makeLocator(0, 4)}}));
        dir.write("dialog.tlk", support::buildTlk({{"HELLO", "Hello there.", std::nullopt},
                                                   {"CAFE", "Élan at the café", std::nullopt}}));
        // The German table knows HELLO alone, so choosing it shows both in a changed text and in
        // one that is gone.
        dir.write("lang/de_DE/dialog.tlk", support::buildTlk({{"HELLO", "Hallo.", std::nullopt}}));
    }
    // Where entry i's bytes lie: after the header and the file table, in order.
    uint32_t offset(size_t i) const {
        // The header takes 20 bytes and each of the six file records 16, so entry 0 starts at 116
        // and entry 1 at 116 plus the length of entry 0.
        uint32_t at = 20 + 16 * static_cast<uint32_t>(bytes.size());
        for (size_t j = 0; j < i; ++j) at += static_cast<uint32_t>(bytes[j].size());
        return at;
    }
};

QJsonDocument json(const CliRun &run) {
    QJsonParseError error{};
    QJsonDocument document = QJsonDocument::fromJson(run.out.toUtf8(), &error);
    // A check that does not stop the test, since the function has to return a value; on bad output
    // the caller goes on with an empty document, and the output is in the message.
    EXPECT_EQ(error.error, QJsonParseError::NoError) << run.out.toStdString();
    return document;
}

std::vector<int> positions(const QJsonDocument &document) {
    std::vector<int> out;
    for (const QJsonValue &entry : document.object()["entries"].toArray())
        out.push_back(entry.toObject()["position"].toInt());
    return out;
}

// The format is told to the tool by the output's suffix alone, and the container read back from
// the file shows which one was really written.
TEST(CliExport, PlaylistInEachFormatIsItsEntriesThenTheFinalEnding) {
    PlaylistFixture f;
    const std::vector<int16_t> expected = concatenated({&f.a, &f.b, &f.c, &f.ce});
    const std::pair<const char *, int> formats[] = {
        {"out.aiff", SF_FORMAT_AIFF}, {"out.wav", SF_FORMAT_WAV}, {"out.flac", SF_FORMAT_FLAC}};
    for (const auto &[name, container] : formats) {
        const std::string output = f.path(name);
        const CliRun run = runCli({"export", q(f.mus), q(output)});
        ASSERT_EQ(run.status, 0) << name << ": " << run.err.toStdString();
        int format = 0;
        const Pcm written = readAudioFile(output, &format);
        EXPECT_EQ(format, container) << name;
        EXPECT_EQ(written.rate, 22050u) << name;
        EXPECT_EQ(written.channels, 2u) << name;
        // The comparison covers order and content at once: A, B, C and CE, 14910 frames, with
        // nothing of AE between A and B.
        EXPECT_EQ(written.samples, expected) << name;
    }
}

// The same picture as the window's view draws of the same playlist, not looping: the entries, the
// loop point at B, the final ending after C.
TEST(CliWaveform, APlaylistOrAnArchiveEntryAsThePictureOfItsRenderer) {
    PlaylistFixture f;
    const std::string png = f.path("t.png");
    CliRun run = runCli({"waveform", q(f.mus), q(png), "--width", "745", "--height", "61"});
    ASSERT_EQ(run.status, 0) << run.err.toStdString();
    const QImage drawn(q(png), "PNG");
    ASSERT_EQ(drawn.size(), QSize(745, 61));
    // The expected picture is drawn in this process from a renderer set up by hand with the same
    // files. The endings run parallel to the entries, so B, which has none, gets a path to a file
    // that does not exist; leaving it out would give CE to B.
    auto r = std::move(ACMRenderer::initWithPlaylist(
                           {f.path("T/TA.acm"), f.path("T/TB.acm"), f.path("T/TC.acm")},
                           std::vector<std::string>{f.path("T/TAE.acm"), f.path("T/none.acm"),
                                                    f.path("T/TCE.acm")}))
                 .value();
    r->setLoopIndex(1);
    r->setDoesLoop(false);
    r->waitForSeekIndex();
    const waveform::Layout layout = waveform::layoutOf(*r);
    // The entries and the final ending add up to 14910 frames. The 2000 of AE are not among them,
    // since the playlist runs through without leaving after A.
    EXPECT_EQ(layout.frames, 4410u + 3000 + 5000 + 2500);
    // The loop goes back to entry 1, which starts where A's 4410 frames end.
    EXPECT_EQ(layout.loopFrame, 4410u);
    // Images of different pixel formats compare unequal whatever they show, so the one read from
    // the file is converted first.
    EXPECT_EQ(drawn.convertToFormat(QImage::Format_ARGB32_Premultiplied),
              waveform::picture(layout, QSize(745, 61)));

    GameFixture g;
    const std::string entry = (g.dir.path() / "cafe.png").string();
    // With neither size option given, the picture comes out at the default of 1200 by 200.
    run = runCli({"waveform", q(g.archive), q(entry), "--entry", "2"});
    ASSERT_EQ(run.status, 0) << run.err.toStdString();
    EXPECT_EQ(QImage(q(entry), "PNG").size(), QSize(1200, 200));

    // A size of zero, one that is too large and one that is no number are mistakes in the command
    // line, hence status 2 and not 1.
    for (const char *size : {"0", "16385", "wide"}) {
        run = runCli({"waveform", q(f.mus), q(png), "--width", size});
        EXPECT_EQ(run.status, 2) << size;
        EXPECT_TRUE(run.err.contains("--width takes a number of pixels")) << run.err.toStdString();
    }
}

TEST(CliExport, ArchiveEntryByPositionOrName) {
    GameFixture g;
    const std::string mono = (g.dir.path() / "cafe.wav").string();
    // Positions count from 1 while file indices count from 0, so entry 2 is CAFE, index 1. It is
    // the one mono sound and the one stored as WAVC.
    CliRun run = runCli({"export", q(g.archive), q(mono), "--entry", "2"});
    ASSERT_EQ(run.status, 0) << run.err.toStdString();
    const Pcm cafe = readAudioFile(mono);
    EXPECT_EQ(cafe.channels, 1u);
    EXPECT_EQ(cafe.samples, g.cafe.samples);

    const std::string named = (g.dir.path() / "hello.aiff").string();
    // The name is given in lower case and still finds HELLO.
    run = runCli({"export", q(g.archive), q(named), "--name", "hello"});
    ASSERT_EQ(run.status, 0) << run.err.toStdString();
    EXPECT_EQ(readAudioFile(named).samples, g.hello.samples);
}

TEST(CliBiffList, JsonHasTheBrowsersColumns) {
    GameFixture g;
    const CliRun run = runCli({"biff", "list", "--json", q(g.archive)});
    ASSERT_EQ(run.status, 0) << run.err.toStdString();
    const QJsonObject document = json(run).object();
    EXPECT_EQ(document["archive"].toString(), q(g.archive));
    const QJsonArray entries = document["entries"].toArray();
    // Stops the test on a wrong count, since the loop below reads four entries by number.
    ASSERT_EQ(entries.size(), 4);

    struct Expected {
        int position, index;
        const char *name, *text;
    };
    // Position and file index part ways after the entry that is not listed: position 3 is index 2,
    // but position 4 is index 4.
    const Expected rows[] = {{1, 0, "HELLO", "Hello there."},
                             {2, 1, "CAFE", "Élan at the café"},
                             {3, 2, nullptr, nullptr},
                             {4, 4, "../EVIL", nullptr}};
    for (int i = 0; i < 4; ++i) {
        const QJsonObject e = entries[i].toObject();
        const Expected &x = rows[i];
        const size_t length = g.bytes[static_cast<size_t>(x.index)].size();
        EXPECT_EQ(e["position"].toInt(), x.position);
        EXPECT_EQ(e["index"].toInt(), x.index);
        // The locators were made for archive 0, so here each equals the file index.
        EXPECT_EQ(e["locator"].toInteger(), x.index);
        EXPECT_EQ(e["offset"].toInteger(), g.offset(static_cast<size_t>(x.index)));
        EXPECT_EQ(e["length"].toInteger(), static_cast<qint64>(length));
        EXPECT_EQ(e["size"].toString(), q(browse::sizeText(static_cast<uint32_t>(length))));
        // A name or text that is missing must be present as null. An empty string would not equal
        // the default QJsonValue, and neither would a key left out, which reads as undefined.
        EXPECT_EQ(e["name"], x.name ? QJsonValue(QString::fromUtf8(x.name)) : QJsonValue()) << i;
        EXPECT_EQ(e["text"], x.text ? QJsonValue(QString::fromUtf8(x.text)) : QJsonValue()) << i;
    }
}

TEST(CliBiffList, SearchAndLanguageAsTheBrowser) {
    GameFixture g;
    // CAFE is found by its name, and by ELAN through its text "Élan at the café"; HELLO is found
    // by a word of its text. The empty search passes the four listed sounds, and one without a
    // match gives an empty list, not a failure.
    const std::pair<const char *, std::vector<int>> searches[] = {
        {"cafe", {2}}, {"ELAN", {2}}, {"there", {1}}, {"", {1, 2, 3, 4}}, {"zzz", {}}};
    for (const auto &[text, expected] : searches) {
        const CliRun run = runCli({"biff", "list", "--json", q(g.archive), "--search", text});
        ASSERT_EQ(run.status, 0) << run.err.toStdString();
        EXPECT_EQ(positions(json(run)), expected) << text;
    }

    // German first: the table in lang/de_DE serves, and it lacks CAFE's text.
    const CliRun german = runCli({"biff", "list", "--json", q(g.archive)}, {{"LANGUAGE", "de:en"}});
    ASSERT_EQ(german.status, 0) << german.err.toStdString();
    const QJsonArray entries = json(german).object()["entries"].toArray();
    EXPECT_EQ(entries[0].toObject()["text"].toString(), "Hallo.");
    // No falling back between tables: CAFE has an English text in dialog.tlk, but the German table
    // was chosen and does not know it.
    EXPECT_TRUE(entries[1].toObject()["text"].isNull());

    const CliRun table = runCli({"biff", "list", q(g.archive), "--search", "hello"});
    ASSERT_EQ(table.status, 0);
    const QStringList lines = table.out.split('\n', Qt::SkipEmptyParts);
    // One line of titles and one row, since a single entry matches.
    ASSERT_EQ(lines.size(), 2) << table.out.toStdString();
    // simplified turns the padding between the columns into single spaces, so the check holds
    // whatever the column widths are.
    EXPECT_EQ(lines[1].simplified(), "1 0 " + q(browse::sizeText(g.bytes[0].size())) + " " +
                                         QString::number(g.bytes[0].size()) +
                                         " HELLO Hello there.");
}

// The tool chooses languages, and with them the game's string table, by the windows' rule: the
// "AppleLanguages" setting, else the locale, else English (a locale that names no language).
TEST(CliBiffList, LanguagesByTheWindowsRule) {
    GameFixture g;
    // This text differs from the "Hello there." of the plain dialog.tlk, so the cases can tell
    // that the table for US English was found, and not merely the one beside the index.
    g.dir.write("lang/en_US/dialog.tlk",
                support::buildTlk({{"HELLO", "Hello (US).", std::nullopt}}));
    const support::TempDir chosen;
    // The temporary QSettings writes its file when it is destroyed at the end of this statement,
    // so the setting is on disk before the tool starts. The folder becomes the tool's settings
    // folder through XDG_CONFIG_HOME in the last case.
    QSettings(q((chosen.path() / "Skaldwick/Skaldwick.conf").string()), QSettings::IniFormat)
        .setValue("AppleLanguages", QStringList{"de", "en"});
    // The tool inherits the environment of the tests, so the locale variables are blanked first;
    // otherwise the result would depend on the machine's own language.
    const std::map<QString, QString> noLocale = {
        {"LANGUAGE", ""}, {"LC_ALL", ""}, {"LC_MESSAGES", ""}, {"LANG", ""}};
    // C and C.UTF-8 name no language and end at English. LANGUAGE goes before LANG in the third
    // case, and in the last the setting, de before en, wins over LANGUAGE.
    const struct {
        std::map<QString, QString> environment;
        const char *text;
    } cases[] = {
        {{{"LANG", "C.UTF-8"}}, "Hello (US)."},
        {{{"LANG", "C"}}, "Hello (US)."},
        {{{"LANGUAGE", "de"}, {"LANG", "en_GB.UTF-8"}}, "Hallo."},
        {{{"LANGUAGE", "en"}, {"XDG_CONFIG_HOME", q(chosen.path().string())}}, "Hallo."},
    };
    for (const auto &c : cases) {
        std::map<QString, QString> environment = noLocale;
        // Laid over the blanks, so a case lists just the variables that matter to it.
        for (const auto &[key, value] : c.environment) environment[key] = value;
        const CliRun run = runCli({"biff", "list", "--json", q(g.archive)}, environment);
        ASSERT_EQ(run.status, 0) << run.err.toStdString();
        // HELLO is the first entry, and its text shows which string table was chosen.
        EXPECT_EQ(json(run).object()["entries"].toArray()[0].toObject()["text"].toString(), c.text)
            << c.environment.begin()->second.toStdString();
    }
}

TEST(CliBiffExport, EveryEntryNamedInsideTheFolder) {
    GameFixture g;
    const std::string out = (g.dir.path() / "out").string();
    const CliRun run = runCli({"biff", "export", q(g.archive), "--all", q(out)});
    ASSERT_EQ(run.status, 0) << run.err.toStdString();

    std::set<std::string> written;
    for (const auto &file : std::filesystem::directory_iterator(out))
        written.insert(file.path().filename().string());
    // An entry without a name takes its file index, 2, and not its position, 3. In ../EVIL the
    // leading dot and the slash each become an underscore while the second dot stays, which gives
    // _._EVIL.
    EXPECT_EQ(written,
              (std::set<std::string>{"HELLO.aiff", "CAFE.aiff", "2.aiff", "_._EVIL.aiff"}));
    std::set<std::string> top;
    for (const auto &file : std::filesystem::directory_iterator(g.dir.path()))
        top.insert(file.path().filename().string());
    // The folder above holds what the fixture put there plus out, so nothing was written outside
    // the folder asked for.
    EXPECT_EQ(top, (std::set<std::string>{"chitin.key", "data", "dialog.tlk", "lang", "out"}));
    EXPECT_EQ(readAudioFile(out + "/CAFE.aiff").samples, g.cafe.samples);
    EXPECT_EQ(readAudioFile(out + "/_._EVIL.aiff").samples, g.evil.samples);
}

// A sound that does not export is named by its entry, as the other commands name one.
TEST(CliBiffExport, AFailureNamesTheEntry) {
    support::TempDir dir;
    using support::makeLocator;
    const Pcm good = sound(1, 800, 16);
    // One sound between which and the end two entries fail: both have the type of a sound but
    // bytes that are none, and the index names only the first of them.
    const std::string archive = dir.write(
        "data/SOUNDS.BIF",
        support::buildBiff({{makeLocator(0, 0), 4, acm(good)},
                            {makeLocator(0, 1), 4, support::bytesOf("not a sound at all")},
                            {makeLocator(0, 2), 4, support::bytesOf("nor this one")}}));
    dir.write("chitin.key",
              support::buildKey({{"data:SOUNDS.BIF", 1}}, {{"GOOD", 4, makeLocator(0, 0)},
                                                           {"BROKEN", 4, makeLocator(0, 1)}}));
    const std::string out = (dir.path() / "out").string();
    const CliRun run = runCli({"biff", "export", q(archive), "--all", q(out)});
    // Failing entries make the whole run fail, yet GOOD is still exported, as the last check
    // shows.
    EXPECT_EQ(run.status, 1);
    const QStringList lines = run.err.split(u'\n', Qt::SkipEmptyParts);
    // One line for each entry that failed.
    ASSERT_EQ(lines.size(), 2) << run.err.toStdString();
    EXPECT_TRUE(lines[0].startsWith("skaldwick-cli: " + q(archive) + " entry 2 (BROKEN): "))
        << lines[0].toStdString();
    // The third entry has no name, so the message gives its file index, 2, beside its position, 3.
    EXPECT_TRUE(lines[1].startsWith("skaldwick-cli: " + q(archive) + " entry 3 (file index 2): "))
        << lines[1].toStdString();
    EXPECT_EQ(readAudioFile(out + "/GOOD.aiff").samples, good.samples);
}

// Qt reads a path that starts with ':' as a resource path, absolute, so a folder does not hold it.
TEST(CliBiffExport, ANameStartingWithAColonStaysInsideTheFolder) {
    support::TempDir dir;
    const Pcm colon = sound(1, 800, 15);
    using support::makeLocator;
    const std::string archive =
        dir.write("data/SOUNDS.BIF", support::buildBiff({{makeLocator(0, 0), 4, acm(colon)}}));
    dir.write("chitin.key",
              support::buildKey({{"data:SOUNDS.BIF", 1}}, {{":ESCAPE", 4, makeLocator(0, 0)}}));
    // The target is the relative folder out, with the tool started inside the temporary folder, so
    // a file that left the target would be looked for in the listing of the folder above.
    const CliRun run =
        runCli({"biff", "export", q(archive), "--all", "out"}, {}, q(dir.path().string()));
    ASSERT_EQ(run.status, 0) << run.err.toStdString();
    std::set<std::string> top, written;
    for (const auto &file : std::filesystem::directory_iterator(dir.path()))
        top.insert(file.path().filename().string());
    EXPECT_EQ(top, (std::set<std::string>{"chitin.key", "data", "out"}));
    for (const auto &file : std::filesystem::directory_iterator(dir.path() / "out"))
        written.insert(file.path().filename().string());
    // The colon is replaced by an underscore, which makes the name an ordinary relative one.
    EXPECT_EQ(written, (std::set<std::string>{"_ESCAPE.aiff"}));
    EXPECT_EQ(readAudioFile((dir.path() / "out/_ESCAPE.aiff").string()).samples, colon.samples);
}

TEST(CliBiffExport, FormatChoosesTheContainer) {
    GameFixture g;
    // One format in lower and one in upper case: the option ignores case, but the suffix of the
    // written files is lower case either way.
    const std::pair<const char *, int> formats[] = {{"wav", SF_FORMAT_WAV},
                                                    {"FLAC", SF_FORMAT_FLAC}};
    for (const auto &[name, container] : formats) {
        const std::string out = (g.dir.path() / name).string();
        const CliRun run =
            runCli({"biff", "export", q(g.archive), "--all", q(out), "--format", name});
        ASSERT_EQ(run.status, 0) << name << ": " << run.err.toStdString();
        const std::string suffix = QString(name).toLower().toStdString();
        int format = 0;
        // The sound is compared as well as the container, for the mono CAFE here and for the
        // stereo HELLO below.
        EXPECT_EQ(readAudioFile(out + "/CAFE." + suffix, &format).samples, g.cafe.samples);
        EXPECT_EQ(format, container) << name;
        EXPECT_EQ(readAudioFile(out + "/HELLO." + suffix).samples, g.hello.samples) << name;
    }
}

TEST(CliInfo, JsonDescribesEachKindAndNamesUnreadableFiles) {
    support::TempDir dir;
    const Pcm stereo = sound(2, 3000, 21), mono = sound(1, 2205, 22);
    const std::string plain = dir.write("plain.acm", acm(stereo));
    const std::string wavc = dir.write("voice.wav", acm(mono, true));
    const std::string ogg = support::writeVorbisFile(dir, "music.ogg", sound(2, 22050, 23));
    const std::string missing = (dir.path() / "missing.acm").string();

    // Three readable files and one that is missing, in one run. The missing one turns the status
    // to 1 but does not keep the others from being described.
    const CliRun run = runCli({"info", "--json", q(plain), q(wavc), q(ogg), q(missing)});
    EXPECT_EQ(run.status, 1);
    const QJsonArray files = json(run).array();
    // The missing file keeps its place in the array, so the objects can be matched with the
    // arguments by number.
    ASSERT_EQ(files.size(), 4);
    const QJsonObject p = files[0].toObject(), w = files[1].toObject(), v = files[2].toObject(),
                      m = files[3].toObject();
    EXPECT_EQ(p["kind"].toString(), "acm");
    EXPECT_EQ(p["rate"].toInt(), 22050);
    EXPECT_EQ(p["channels"].toInt(), 2);
    EXPECT_EQ(p["frames"].toInt(), 3000);
    // The seconds come from the frame count and the rate, 3000 / 22050, and are not rounded to
    // milliseconds.
    EXPECT_DOUBLE_EQ(p["seconds"].toDouble(), 3000.0 / 22050);
    const QJsonObject header = p["acm"].toObject();
    EXPECT_EQ(header["header_channels"].toInt(), 2);
    EXPECT_EQ(header["col_shift"].toInt(), 0);
    EXPECT_EQ(header["col_count"].toInt(), 1);
    EXPECT_EQ(header["row_count"].toInt(), 1024);
    // The header counts values, not frames: 3000 frames of 2 channels are 6000. The single column
    // agrees with a shift of 0.
    EXPECT_EQ(header["value_total"].toInt(), 6000);
    EXPECT_GT(header["bitrate"].toInt(), 0);
    // The kind comes from the content: this file is named voice.wav and is still reported as WAVC.
    EXPECT_EQ(w["kind"].toString(), "wavc");
    EXPECT_EQ(w["channels"].toInt(), 1);
    EXPECT_EQ(w["frames"].toInt(), 2205);
    EXPECT_EQ(v["kind"].toString(), "vorbis");
    EXPECT_EQ(v["frames"].toInt(), 22050);
    // The object with the ACM header is left out for a sound that has no such header.
    EXPECT_FALSE(v.contains("acm"));
    EXPECT_EQ(m["path"].toString(), q(missing));
    EXPECT_EQ(m["error"].toString(), "No such file or directory");
    // The reason stands in the JSON and also on standard error, so a user who sends the output to
    // a file still sees it.
    EXPECT_EQ(run.err.trimmed(), "skaldwick-cli: " + q(missing) + ": No such file or directory");
}

// One rule for every kind: the same frames at the same rate last the same, to the millisecond
// shown and in the seconds given.
TEST(CliInfo, ACMAndOggOfTheSameLengthLastTheSame) {
    support::TempDir dir;
    // 45.85 ms: the ACM source counts whole milliseconds, libvorbisfile the exact length.
    const Pcm pcm = sound(2, 1011, 24);
    const std::string plain = dir.write("s.acm", acm(pcm));
    const std::string ogg = support::writeVorbisFile(dir, "s.ogg", pcm);
    const CliRun run = runCli({"info", "--json", q(plain), q(ogg)});
    ASSERT_EQ(run.status, 0) << run.err.toStdString();
    const QJsonArray files = json(run).array();
    ASSERT_EQ(files.size(), 2);
    for (const QJsonValue &file : files) {
        EXPECT_EQ(file.toObject()["frames"].toInt(), 1011);
        // 1011 frames at 22050 Hz last 0.04585 seconds. A length taken from whole milliseconds
        // would be 0.045 or 0.046 and fail here.
        EXPECT_DOUBLE_EQ(file.toObject()["seconds"].toDouble(), 1011.0 / 22050);
    }
    const CliRun text = runCli({"info", q(plain), q(ogg)});
    // The text rounds to the nearest millisecond, 45.85 to 46, and must show the same line for
    // both files.
    EXPECT_EQ(text.out.count("  duration:  0:00:00.046\n"), 2) << text.out.toStdString();
}

// A sound that does not decode to its end still shows what its header says, beside why.
TEST(CliInfo, ACheckThatFailsKeepsTheHeaderFacts) {
    support::TempDir dir;
    const QString bad = q(dir.write("bad.acm", support::corruptBlockBetweenTwoGoodOnes()));
    const CliRun run = runCli({"info", "--check", "--json", bad});
    EXPECT_EQ(run.status, 1);
    // The place is counted in frames from the start of the sound: 16 frames decode and the next
    // does not.
    EXPECT_EQ(run.err, "skaldwick-cli: " + bad + ": Corrupt file at frame 16 of 32\n");
    const QJsonObject file = json(run).array()[0].toObject();
    EXPECT_EQ(file["error"].toString(), "Corrupt file at frame 16 of 32");
    EXPECT_EQ(file["kind"].toString(), "acm");
    // The 32 frames are the header's claim, though just half of them could be decoded before the
    // failure.
    EXPECT_EQ(file["frames"].toInt(), 32);
    EXPECT_EQ(file["acm"].toObject()["row_count"].toInt(), 32);

    const CliRun text = runCli({"info", "--check", bad});
    EXPECT_TRUE(text.out.contains("  frames:    32\n")) << text.out.toStdString();
    EXPECT_TRUE(text.out.contains("  header:    ")) << text.out.toStdString();
    // In the text form the error comes last, after the facts, so they are not cut off by it.
    EXPECT_TRUE(text.out.endsWith("  error:     Corrupt file at frame 16 of 32\n"))
        << text.out.toStdString();
}

TEST(CliExport, APlaylistPartThatIsNoRegularFileIsLeftOutWithoutWaitingForIt) {
    PlaylistFixture f;
    std::filesystem::remove(f.path("T/TB.acm"));
    // A named pipe takes the place of B's file. Opening it for reading would wait until something
    // opens it for writing, and here nothing does, so a tool that tried would hang until runCli
    // gives up.
    const std::string pipe = f.dir.fifo("T/TB.acm");
    const std::string output = f.path("out.wav");
    const CliRun run = runCli({"export", q(f.mus), q(output)});
    // A part left out is a warning and not a failure: the status is 0 and the other parts are
    // written.
    ASSERT_EQ(run.status, 0) << run.err.toStdString();
    EXPECT_EQ(run.err.trimmed(),
              "skaldwick-cli: warning: " + q(pipe) +
                  ": a named pipe, not a regular file; left out of the playlist");
    // A, C and the final ending remain; nothing stands in for B.
    EXPECT_EQ(readAudioFile(output).samples, concatenated({&f.a, &f.c, &f.ce}));
}

// A name is bytes: one that is not UTF-8 (a folder copied from a Latin-1 disc) opens, and an
// output of such a name is written under exactly that name.
TEST(CliPaths, NamesThatAreNotUTF8OpenAndAreWrittenExactly) {
    support::TempDir dir;
    const Pcm a = sound(2, 3000, 61), b = sound(2, 2000, 62);
    // \xe9 and \xf6 are é and ö in Latin-1. Standing alone like this they are not valid UTF-8, so
    // any conversion through plain UTF-8 would lose them.
    const std::string folder = (dir.path() / "Caf\xe9").string();
    const std::string file = dir.write("Caf\xe9/s\xf6und.acm", acm(a));
    dir.write("Caf\xe9/BC1/BC1A.acm", acm(a));
    dir.write("Caf\xe9/BC1/BC1B.acm", acm(b));
    const std::string mus = dir.write("Caf\xe9/BC1.mus", std::string("BC1\n2\nA\nB\n"));

    const CliRun info = runCli({"info", q(file)});
    ASSERT_EQ(info.status, 0) << info.err.toStdString();
    // Compared as bytes: toStdString would encode the text as UTF-8 and not give back the bytes of
    // the name.
    EXPECT_TRUE(file_names::toBytes(info.out).starts_with(file + "\n")) << info.out.toStdString();

    // One sound and one playlist, so the byte names are tried as input and output of both, and for
    // the playlist also through the names of the files it refers to.
    const struct {
        std::string input, output;
        std::vector<int16_t> samples;
    } exports[] = {
        {file, folder + "/sortie \xe9t\xe9.wav", a.samples},
        {mus, folder + "/BC1 \xff.aiff", concatenated({&a, &b})},
    };
    for (const auto &e : exports) {
        const CliRun run = runCli({"export", q(e.input), q(e.output)});
        ASSERT_EQ(run.status, 0) << run.err.toStdString();
        EXPECT_EQ(readAudioFile(e.output).samples, e.samples) << e.output;
    }
    std::set<std::string> written;
    for (const auto &entry : std::filesystem::directory_iterator(folder))
        written.insert(entry.path().filename().string());
    // The listing has to hold just these names. A byte that was replaced on the way would show up
    // as another file name.
    EXPECT_EQ(written, (std::set<std::string>{"BC1", "BC1.mus", "BC1 \xff.aiff", "s\xf6und.acm",
                                              "sortie \xe9t\xe9.wav"}));

    // The literal is split after \xe9 because the a that follows is a hexadecimal digit and would
    // be read as part of the escape.
    const CliRun missing = runCli({"info", q(folder + "/n\xe9"
                                                      "ant.acm")});
    EXPECT_EQ(missing.status, 1);
    EXPECT_EQ(file_names::toBytes(missing.err), "skaldwick-cli: " + folder +
                                                    "/n\xe9"
                                                    "ant.acm: No such file or directory\n");

    // A reason handed back by a layer below names the file by its bytes too.
    const std::string empty = dir.write("Caf\xe9/\xe9mpty.mus", std::string());
    const CliRun refused = runCli({"mus", q(empty)});
    EXPECT_EQ(refused.status, 1);
    // The whole path is looked for in the raw bytes of the message, so its spelling has to survive
    // the way from the layer that refused the file.
    EXPECT_NE(file_names::toBytes(refused.err).find(empty), std::string::npos)
        << refused.err.toStdString();
}

TEST(CliInfo, APlaylistShowsItsLoopAndTheFactsOfEachEntryAndEnding) {
    PlaylistFixture f;
    std::filesystem::remove(f.path("T/TB.acm"));
    const CliRun run = runCli({"info", "--json", q(f.mus)});
    // One missing entry makes the status 1, but the playlist and its other entries are still
    // described.
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, "skaldwick-cli: " + q(f.path("T/TB.acm")) + ": No such file or directory\n");
    const QJsonObject playlist = json(run).array()[0].toObject();
    EXPECT_EQ(playlist["path"].toString(), q(f.mus));
    EXPECT_EQ(playlist["kind"].toString(), "mus");
    // The loop is an index counted from 0, so 1 means the second entry, B.
    EXPECT_EQ(playlist["loop"].toInt(), 1);
    const QJsonArray entries = playlist["entries"].toArray();
    ASSERT_EQ(entries.size(), 3);
    const struct {
        const char *file;
        int frames; // 0: cannot be opened
        const char *ending;
        int endingFrames;
    } expected[] = {{"T/TA.acm", 4410, "T/TAE.acm", 2000},
                    {"T/TB.acm", 0, nullptr, 0},
                    {"T/TC.acm", 5000, "T/TCE.acm", 2500}};
    for (int i = 0; i < 3; ++i) {
        const QJsonObject entry = entries[i].toObject();
        const auto &x = expected[i];
        EXPECT_EQ(entry["path"].toString(), q(f.path(x.file)));
        // A length of 0 in the table marks the file removed above, whose object carries an error
        // in place of the facts.
        if (x.frames) {
            EXPECT_EQ(entry["kind"].toString(), "acm");
            EXPECT_EQ(entry["frames"].toInt(), x.frames);
            EXPECT_EQ(entry["channels"].toInt(), 2);
        } else {
            EXPECT_EQ(entry["error"].toString(), "No such file or directory");
        }
        // An entry without an ending has no such key at all, unlike a missing name in the archive
        // listing, which is null.
        EXPECT_EQ(entry.contains("ending"), x.ending != nullptr) << i;
        if (!x.ending) continue;
        const QJsonObject ending = entry["ending"].toObject();
        EXPECT_EQ(ending["path"].toString(), q(f.path(x.ending)));
        EXPECT_EQ(ending["frames"].toInt(), x.endingFrames);
    }

    const CliRun text = runCli({"info", q(f.mus)});
    // The text form marks the loop by entry number. A's 4410 frames at 22050 Hz are exactly a
    // fifth of a second.
    EXPECT_TRUE(text.out.contains("  loop:      entry 1\n  entry 0:   " + q(f.path("T/TA.acm")) +
                                  "\n             ACM, 22050 Hz, 2 channels, 4410 frames, "
                                  "0:00:00.200\n  ending:    " +
                                  q(f.path("T/TAE.acm"))))
        << text.out.toStdString();
}

TEST(CliInfo, AnArchiveEntryByPositionOrName) {
    GameFixture g;
    const CliRun run = runCli({"info", "--json", q(g.archive), "--entry", "2"});
    ASSERT_EQ(run.status, 0) << run.err.toStdString();
    const QJsonObject cafe = json(run).array()[0].toObject();
    // The path is followed by position and name, so a message or an object says which sound of the
    // archive it is about.
    EXPECT_EQ(cafe["path"].toString(), q(g.archive) + " entry 2 (CAFE)");
    EXPECT_EQ(cafe["kind"].toString(), "wavc");
    EXPECT_EQ(cafe["channels"].toInt(), 1);
    EXPECT_EQ(cafe["frames"].toInt(), 2000);

    // --check decodes the sound to its end, so this also covers decoding from inside an archive.
    const CliRun named = runCli({"info", "--check", q(g.archive), "--name", "hello"});
    ASSERT_EQ(named.status, 0) << named.err.toStdString();
    EXPECT_TRUE(named.out.startsWith(q(g.archive) + " entry 1 (HELLO)\n"))
        << named.out.toStdString();
    EXPECT_TRUE(named.out.contains("  frames:    3000\n")) << named.out.toStdString();

    const CliRun whole = runCli({"info", q(g.archive)});
    // For info an archive without a chosen entry is a failure of that file, status 1; export
    // treats the same omission as wrong usage, status 2.
    EXPECT_EQ(whole.status, 1);
    EXPECT_EQ(whole.err, "skaldwick-cli: " + q(g.archive) +
                             ": a game archive; choose a sound with --entry N or --name NAME\n");
    const CliRun none = runCli({"info", "--json", q(g.archive), "--name", "NOPE"});
    EXPECT_EQ(none.status, 1);
    // The failure is reported in the JSON too, as an object with an error, so a reader of the
    // output gets an answer for the name it asked for.
    EXPECT_EQ(json(none).array()[0].toObject()["error"].toString(), "no sound named NOPE");
}

// The playlist script runs under the system's python3, not the first one on PATH (a version
// manager's shim costs a tenth of a second each time).
TEST(CliMus, TheScriptRunsUnderTheSystemsInterpreterWhateverComesFirstOnPath) {
    PlaylistFixture f;
    const std::string shim = f.dir.write("shims/python3", "#!/bin/sh\ntouch \"$0.ran\"\nexit 3\n");
    std::filesystem::permissions(shim, std::filesystem::perms::owner_all);
    // The folder goes in front of the real PATH and does not replace it, so other programs can
    // still be found.
    const CliRun run = runCli({"mus", q(f.mus)},
                              {{"PATH", q(f.path("shims")) + ":" + qEnvironmentVariable("PATH")}});
    ASSERT_EQ(run.status, 0) << run.err.toStdString();
    EXPECT_TRUE(run.out.contains(q(f.path("T/TA.acm"))));
    EXPECT_FALSE(std::filesystem::exists(shim + ".ran"));
}

TEST(CliMus, MarksTheFilesThatAreMissing) {
    PlaylistFixture f;
    // One entry and one ending are removed, since the two are marked in different places of the
    // text.
    std::filesystem::remove(f.path("T/TB.acm"));
    std::filesystem::remove(f.path("T/TCE.acm"));
    const CliRun run = runCli({"mus", q(f.mus)});
    // Missing files are part of the answer here and no failure, so the status stays 0.
    ASSERT_EQ(run.status, 0) << run.err.toStdString();
    // The whole output is compared: an entry shows its index from 0, the word loop where the
    // playlist goes back to, and its ending on a line below. The mark stands on the line of the
    // file that is missing.
    EXPECT_EQ(run.out, "  0       " + q(f.path("T/TA.acm")) + "\n          ending " +
                           q(f.path("T/TAE.acm")) + "\n  1 loop  " + q(f.path("T/TB.acm")) +
                           "  (missing)\n  2       " + q(f.path("T/TC.acm")) +
                           "\n          ending " + q(f.path("T/TCE.acm")) +
                           "  (missing)\nloop: 1\n");
    const CliRun document = runCli({"mus", "--json", q(f.mus)});
    ASSERT_EQ(document.status, 0) << document.err.toStdString();
    // Entries and endings share one list of missing files.
    EXPECT_EQ(json(document).object()["missing"].toArray(),
              QJsonArray({q(f.path("T/TB.acm")), q(f.path("T/TCE.acm"))}));
}

// What is wrong with a playlist, as a user reads it: which playlist, which line, what.
TEST(CliMus, SaysWhichLineOfThePlaylistIsWrong) {
    support::TempDir dir;
    // A word where the count should be, a file with no name in it, and a file that stops after the
    // name. The blank line in the second case is not taken for the playlist's name.
    const struct {
        const char *text;
        const char *reason;
    } cases[] = {
        {"NAN\nNaN\nA\n", "line 2 should give the number of entries, but reads “NaN”"},
        {"# a comment\n\n", "the file holds only comments; its first line should give the "
                            "playlist's name"},
        {"NAN\n", "the file ends after the playlist's name on line 1; the next line should give "
                  "the number of entries"},
    };
    for (const auto &c : cases) {
        const std::string mus = dir.write("nan.mus", std::string(c.text));
        // The commands that read a playlist must give the same reason in the same words.
        for (const char *command : {"mus", "info", "play"}) {
            const CliRun run = runCli({command, q(mus)});
            EXPECT_EQ(run.status, 1) << command;
            // The comparison is exact, so no second line and no trace of the script may follow the
            // reason.
            EXPECT_EQ(run.err,
                      "skaldwick-cli: " + q(mus) + ": " + QString::fromUtf8(c.reason) + "\n")
                << command;
        }
    }
}

TEST(CliMus, JsonIsTheScriptsPlaylist) {
    PlaylistFixture f;
    const CliRun run = runCli({"mus", "--json", q(f.mus)});
    ASSERT_EQ(run.status, 0) << run.err.toStdString();
    const QJsonObject playlist = json(run).object();
    EXPECT_EQ(playlist["files"].toArray(),
              QJsonArray({q(f.path("T/TA.acm")), q(f.path("T/TB.acm")), q(f.path("T/TC.acm"))}));
    // The list runs parallel to the files. B has no ending and holds its place with an empty
    // string, which keeps CE at index 2 beside C.
    EXPECT_EQ(playlist["epilogues"].toArray(),
              QJsonArray({q(f.path("T/TAE.acm")), "", q(f.path("T/TCE.acm"))}));
    EXPECT_EQ(playlist["loop"].toInt(), 1);
}

// A stream whose header is sound and whose first block names a column packing that does not
// exist.
std::vector<uint8_t> corruptACM() {
    support::ACMFile file;
    file.header.colShift = 0;
    file.header.rowCount = 32;
    // 64 values are 32 stereo frames, the length named in the message "Corrupt file at frame 0 of
    // 32" that the export of this file must give.
    file.header.valueTotal = 64;
    file.blocks.push_back({0, 1, {support::ACMColumn{1, {}}}});
    return support::writeACM(file);
}

TEST(CliFailures, StatusAndOneLineMessage) {
    support::TempDir dir;
    GameFixture g;
    const QString missing = q((dir.path() / "missing.acm").string());
    const QString corrupt = q(dir.write("corrupt.acm", corruptACM()));
    const QString good = q(dir.write("good.acm", acm(sound(2, 1000, 31))));
    const QString out = q((dir.path() / "out.aiff").string());
    const QString archive = q(g.archive);
    support::ACMFile declaresHuge;
    // The file itself has no samples. The header's claim alone, about four thousand million values
    // of two bytes, is enough for the export to refuse before it writes.
    declaresHuge.header.valueTotal = 0xffffffffu; // 8 GiB of samples
    const QString huge = q(dir.write("huge.acm", support::writeACM(declaresHuge)));
    // The pipes have no writer, so a command that opened one would wait and be stopped by runCli,
    // which shows as status -1.
    const QString fifo = q(dir.fifo("pipe.acm"));
    const QString fifoMus = q(dir.fifo("pipe.mus"));
    const QString fifoArchive = q(dir.fifo("pipe.bif"));

    struct Case {
        QStringList arguments;
        int status;
        QString message; // contained in the one line on standard error
    };
    // Status 1 goes with a file, an entry or a script that failed, status 2 with a command line
    // that could not be carried out as written. The exports share one output path, so a single
    // check after the loop can tell that none of them left a file.
    const Case cases[] = {
        {{"info", missing}, 1, missing + ": No such file or directory"},
        {{"play", missing}, 1, missing + ": No such file or directory"},
        {{"export", corrupt, out},
         1,
         corrupt + ": Corrupt file at frame 0 of 32; " + out + " was not written"},
        {{"biff", "list", good}, 1, good + ": not a BIFF archive"},
        {{"biff", "list", missing}, 1, missing + ": No such file or directory"},
        {{"mus", q((dir.path() / "none.mus").string())}, 1, "No such file or directory"},
        // Refused before an open that would wait for a writer.
        {{"info", fifo}, 1, fifo + ": a named pipe, not a regular file"},
        {{"export", fifo, out}, 1, fifo + ": a named pipe, not a regular file"},
        {{"play", fifoMus}, 1, fifoMus + ": a named pipe, not a regular file"},
        {{"mus", fifoMus}, 1, fifoMus + ": a named pipe, not a regular file"},
        {{"biff", "list", fifoArchive}, 1, fifoArchive + ": a named pipe, not a regular file"},
        {{"export", fifoArchive, out, "--entry", "1"},
         1,
         fifoArchive + ": a named pipe, not a regular file"},
        {{"export", huge, out},
         1,
         "\"" + out +
             "\" would hold 8.0 GiB of samples, more than an AIFF file can (4.0 GiB); a "
             ".flac file can hold it"},
        {{"export", archive, out, "--entry", "9"}, 1, "no entry 9; the archive lists 4 sounds"},
        {{"export", archive, out, "--name", "NOPE"}, 1, "no sound named NOPE"},
        {{}, 2, "a command is missing"},
        {{"frobnicate"}, 2, "unknown command 'frobnicate'"},
        {{"biff"}, 2, "biff needs list or export"},
        {{"game"}, 2, "game needs list, export, play, replace or restore"},
        {{"game", "lst"}, 2, "unknown game command 'lst'"},
        {{"info"}, 2, "info needs at least one FILE"},
        {{"info", "--bogus", good}, 2, "Unknown option 'bogus'"},
        {{"export", good, q((dir.path() / "out.mp3").string())},
         2,
         ".aiff, .aif, .wav, .flac or .acm"},
        {{"export", archive, out}, 2, "choose a sound with --entry N or --name NAME"},
        {{"export", archive, out, "--entry", "0"}, 2, "--entry takes a position from 1"},
        {{"play", good, "--volume", "3"}, 2, "--volume takes a number from 0 to 1"},
        {{"biff", "export", archive}, 2, "needs --all DIR"},
        {{"biff", "export", archive, "--all", out, "--format", "mp3"}, 2, "unknown --format 'mp3'"},
    };
    for (const Case &c : cases) {
        const CliRun run = runCli(c.arguments);
        const std::string what = c.arguments.join(' ').toStdString();
        EXPECT_EQ(run.status, c.status) << what << "\n" << run.err.toStdString();
        // Only the first line is compared with the message, since a refused command line may be
        // followed by more than one line; for status 1 the single line is checked below.
        const QString first = run.err.section('\n', 0, 0);
        EXPECT_TRUE(first.startsWith("skaldwick-cli: ")) << what << ": " << first.toStdString();
        EXPECT_TRUE(first.contains(c.message)) << what << ": " << first.toStdString();
        // Nothing goes to standard output on a failure, so a program reading it is not given half
        // an answer.
        EXPECT_TRUE(run.out.isEmpty()) << what << ": " << run.out.toStdString();
        if (c.status == 1) {
            EXPECT_EQ(run.err.count('\n'), 1) << what << ": " << run.err.toStdString();
        }
    }
    EXPECT_FALSE(std::filesystem::exists(out.toStdString()));
}

// A block that does not decode, between ones that do, is not passed over: the length still
// matches, but the check and the export fail, naming the file and the frame, and the file
// already at the export's name stays as it was.
TEST(CliFailures, ABadBlockAmongGoodOnesFailsTheCheckAndTheExport) {
    support::TempDir dir;
    const QString bad = q(dir.write("bad.acm", support::corruptBlockBetweenTwoGoodOnes()));
    // The output exists before the export, so the test can tell a file left alone from one that
    // was emptied or replaced.
    const std::string old = "the old export";
    const std::string out = dir.write("out.wav", old);

    const CliRun check = runCli({"info", "--check", bad});
    // The check decodes the whole sound. Comparing lengths would not be enough, because the
    // damaged block still takes up its share of the 32 frames.
    EXPECT_EQ(check.status, 1);
    EXPECT_EQ(check.err, "skaldwick-cli: " + bad + ": Corrupt file at frame 16 of 32\n");
    EXPECT_EQ(runCli({"info", bad}).status, 0) << "without --check only the header is read";

    const CliRun exported = runCli({"export", bad, q(out)});
    EXPECT_EQ(exported.status, 1);
    // The message names both files: the one that is damaged and the one that was therefore not
    // written.
    EXPECT_EQ(exported.err, "skaldwick-cli: " + bad + ": Corrupt file at frame 16 of 32; " +
                                q(out) + " was not written\n");
    std::ifstream kept(out, std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(kept), {}), old);
    // The folder must hold the two files it started with.
    std::set<std::string> names;
    for (const auto &entry : std::filesystem::directory_iterator(dir.path()))
        names.insert(entry.path().filename().string());
    EXPECT_EQ(names, (std::set<std::string>{"bad.acm", "out.wav"})) << "no temporary file is left";
}

TEST(CliHelp, HelpAndVersion) {
    const CliRun help = runCli({"--help"});
    EXPECT_EQ(help.status, 0);
    EXPECT_TRUE(help.out.startsWith("Usage: skaldwick-cli COMMAND"));
    // Every line whole, and within a terminal's 80 columns.
    EXPECT_TRUE(help.out.contains(
        "\n  -h, --help     this help ('skaldwick-cli COMMAND --help': a command's options)\n"))
        << help.out.toStdString();
    for (const QString &line : help.out.split(u'\n'))
        EXPECT_LE(line.size(), 80) << line.toStdString();
    // Answered with status 0 although no ARCHIVE is given, so help goes before the check of the
    // arguments.
    const CliRun commandHelp = runCli({"biff", "list", "--help"});
    EXPECT_EQ(commandHelp.status, 0);
    EXPECT_TRUE(commandHelp.out.contains("Usage: skaldwick-cli biff list [options] ARCHIVE\n"))
        << commandHelp.out.toStdString();
    EXPECT_TRUE(commandHelp.out.contains("--search <TEXT>"));
    // The window's columns, and the bytes besides, which only the command line shows.
    EXPECT_TRUE(commandHelp.out.simplified().contains(
        "with the archive browser's columns (position, file index, size, name and subtitle "
        "text) and each entry's size in bytes"))
        << commandHelp.out.toStdString();
}

// -v is the version for both programs, as Qt's programs have it; the log is --verbose.
TEST(CliHelp, VIsTheVersionInBothPrograms) {
    // The pattern covers the whole output of either program: name, three numbers and one line end,
    // with nothing before or after.
    const QRegularExpression version("^(Skaldwick|skaldwick-cli) \\d+\\.\\d+\\.\\d+\n$");
    for (const char *option : {"-v", "--version"}) {
        const CliRun cli = runCli({option});
        EXPECT_EQ(cli.status, 0) << option;
        EXPECT_TRUE(version.match(cli.out).hasMatch()) << option << ": " << cli.out.toStdString();
        QProcess window;
        window.start(SKALDWICK_APP, {option});
        // A window program that did not know the option would open its window and keep running, so
        // coming to an end in time is part of what is tested.
        ASSERT_TRUE(window.waitForFinished(support::kPatienceMs));
        EXPECT_EQ(window.exitCode(), 0) << option;
        EXPECT_TRUE(version.match(QString::fromUtf8(window.readAllStandardOutput())).hasMatch())
            << option;
    }
    // After a command, -v belongs to the command's own options. mus has none of that name, so it
    // is an error and not the version.
    const CliRun commandVersion = runCli({"mus", "-v", "x.mus"});
    EXPECT_EQ(commandVersion.status, 2);
    EXPECT_TRUE(commandVersion.err.startsWith("skaldwick-cli: Unknown option 'v'."))
        << commandVersion.err.toStdString();
}

// P.mus: A (ending AE) and B (ending BE), looping back to A. Short, so real-time play stays short,
// unless A is to outlast any lateness of an ending asked for while it plays.
struct PlayFixture {
    support::TempDir dir;
    std::string mus;
    // At 22050 Hz, 13230 frames last 0.6 seconds and the endings' 6615 frames 0.3 seconds.
    explicit PlayFixture(uint64_t framesOfA = 13230) {
        dir.write("P/PA.acm", acm(sound(2, framesOfA, 41)));
        dir.write("P/PB.acm", acm(sound(2, 13230, 42)));
        dir.write("P/PAE.acm", acm(sound(2, 6615, 43)));
        dir.write("P/PBE.acm", acm(sound(2, 6615, 44)));
        // Both entries have an ending, so the request to end can leave at either of them. The A
        // after B sends the playlist back to its start.
        mus = dir.write("P.mus", std::string("P\n2\nA @TAG AE\nB A @TAG BE\n"));
    }
};

// Each event is looked for in the tool's output from where the one before was found, so the test
// checks their order and not just that they occur.
TEST(CliPlay, EndsWithAnEpilogueOnTheDummyDriver) {
    struct Case {
        QStringList arguments;
        QStringList events; // in this order on standard output
        uint64_t framesOfA = 13230;
    };
    // The second case plays to its natural end: 0.6 seconds of A, 0.6 of B and 0.3 of B's ending,
    // about 1.5 seconds in all. A's ending must not count there, since the last event names entry
    // 2.
    const Case cases[] = {
        // Asked for the ending while A plays, looping: A's ending, then the end. A lasts two
        // seconds, so that the request finds it playing however late a loaded machine runs it.
        {{"--loop", "--end-after", "0.2"},
         {"ending requested", "epilogue: will play", "epilogue: playing",
          "finished after the epilogue of entry 1 of 2"},
         44100},
        // Not looping: A, B, then the final ending.
        {{}, {"epilogue: playing", "finished after the epilogue of entry 2 of 2"}},
    };
    for (const Case &c : cases) {
        const PlayFixture f(c.framesOfA);
        const CliRun run = runCli(QStringList{"play"} + c.arguments + QStringList{q(f.mus)});
        const std::string what = c.arguments.join(' ').toStdString();
        ASSERT_EQ(run.status, 0) << what << "\n" << run.err.toStdString();
        qsizetype at = 0;
        for (const QString &event : c.events) {
            const qsizetype found = run.out.indexOf(event, at);
            EXPECT_GE(found, 0) << what << ": no '" << event.toStdString() << "' in\n"
                                << run.out.toStdString();
            // A missing event gives -1. Taking the larger value keeps the place reached so far, so
            // the events after it are still looked for.
            at = std::max(found, at);
        }
        // The last event must also be the last thing printed, so playing did not go on after it.
        EXPECT_TRUE(run.out.trimmed().endsWith(c.events.back())) << run.out.toStdString();
    }
}

TEST(CliPlay, EndAfterWithoutEndingsStopsThere) {
    support::TempDir dir;
    // Ten seconds of sound with a request after 0.3. A single file has no ending to move on to, so
    // it stops where it is, and the last line says so.
    const std::string file = dir.write("long.acm", acm(sound(2, 220500, 51)));
    const CliRun run = runCli({"play", "--end-after", "0.3", q(file)});
    ASSERT_EQ(run.status, 0) << run.err.toStdString();
    EXPECT_TRUE(run.out.trimmed().endsWith("ended on request")) << run.out.toStdString();
}

// Keys come from a terminal, so play changes its settings; they must come back however play
// ends, here when the reader of its output has gone and the next line cannot be written.
TEST(CliPlay, TheTerminalComesBackWhenTheOutputIsClosed) {
    support::TempDir dir;
    const std::string file = dir.write("long.acm", acm(sound(2, 220500, 52)));
    // A pseudo-terminal stands in for the user's. O_NOCTTY keeps it from becoming the controlling
    // terminal of the tests.
    const int master = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    ASSERT_GE(master, 0);
    // The other side cannot be opened until it has been granted and unlocked.
    ASSERT_EQ(::grantpt(master), 0);
    ASSERT_EQ(::unlockpt(master), 0);
    const QString slavePath = QString::fromLocal8Bit(::ptsname(master));
    // The test keeps this end open through the run, so it can read the settings before the tool
    // starts and after it is gone.
    const int slave = ::open(slavePath.toLocal8Bit().constData(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    ASSERT_GE(slave, 0);
    termios before{};
    ASSERT_EQ(::tcgetattr(slave, &before), 0);
    // Line input and echo have to be on at the start; otherwise finding them on at the end would
    // say nothing.
    ASSERT_EQ(before.c_lflag & (ICANON | ECHO), tcflag_t(ICANON | ECHO));
    // A pipe whose reader the test holds and closes after the first line.
    const std::string fifo = (dir.path() / "out").string();
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    // Without O_NONBLOCK this open would wait for a writer, and the writer is started only further
    // down. The reader has to be there first, so that the tool's own open of the pipe succeeds.
    const int reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(reader, 0);

    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // QProcess is used here directly, so the dummy sound driver that runCli would set has to be
    // set by hand.
    env.insert("SDL_AUDIODRIVER", "dummy");
    process.setProcessEnvironment(env);
    process.setStandardInputFile(slavePath);
    process.setStandardOutputFile(q(fifo));
    process.start(SKALDWICK_CLI, {"play", "--end-after", "0.3", q(file)});
    ASSERT_TRUE(process.waitForStarted());
    pollfd ready{reader, POLLIN, 0};
    // Waits until the tool has printed something, so that it is running when the reader goes away.
    ASSERT_EQ(::poll(&ready, 1, support::kPatienceMs), 1);
    char first[256];
    ASSERT_GT(::read(reader, first, sizeof first), 0);
    ::close(reader);
    ASSERT_TRUE(process.waitForFinished(support::kPatienceMs));

    termios after{};
    ASSERT_EQ(::tcgetattr(slave, &after), 0);
    // The next write meets a pipe without a reader. A normal exit means that the broken pipe
    // signal did not kill the tool, which would have left it no chance to restore the terminal.
    EXPECT_EQ(process.exitStatus(), QProcess::NormalExit) << process.readAllStandardError().data();
    // The same two flags as before the run: a shell using this terminal would again show what is
    // typed and read it by the line.
    EXPECT_EQ(after.c_lflag & (ICANON | ECHO), tcflag_t(ICANON | ECHO));
    ::close(slave);
    ::close(master);
}

// The games' own format as an export target: the playlist's entries and ending, encoded.
TEST(CliExport, ToACMAtTheDefaultRate) {
    PlaylistFixture f;
    const std::vector<int16_t> expected = concatenated({&f.a, &f.b, &f.c, &f.ce});
    const std::string output = f.path("out.acm");
    const CliRun run = runCli({"export", q(f.mus), q(output)});
    ASSERT_EQ(run.status, 0) << run.err.toStdString();
    const support::DecodedACM d = support::decodeACM(output);
    EXPECT_EQ(d.channels, 2u);
    EXPECT_EQ(d.rate, 22050u);
    // The default encoding is lossy, so the length is compared and not the samples themselves.
    EXPECT_EQ(d.samples.size(), expected.size());
    // The size in bits is compared with 4 bits for each value, within 5 percent. For 22050 Hz
    // stereo that is 44100 values a second, or about 176 kbit/s.
    EXPECT_NEAR(std::filesystem::file_size(output) * 8.0 / (expected.size() * 4), 1, 0.05);
}

// Every kind of sound file: the stream decodes to the file's samples as 16-bit values, exactly
// when lossless and past the fading start otherwise.
TEST(CliEncode, SoundFilesBecomeACMOrWAVCOfTheirLength) {
    // The inputs cover one and two channels and integer, float and double samples. Each case
    // encodes one of them, decodes the result and compares it with the samples the input was made
    // from.
    support::TempDir dir;
    const Pcm stereo = support::makeMusic(22050, 2, 30001, 4);
    const Pcm mono = support::makeMusic(11025, 1, 12345, 5);
    const auto file = [&](const std::string &name, const Pcm &pcm, int format) {
        return support::writeSoundFile((dir.path() / name).string(), pcm, format);
    };
    const std::string wav = file("in.wav", stereo, SF_FORMAT_WAV | SF_FORMAT_PCM_16);
    const std::string flac = file("in.flac", mono, SF_FORMAT_FLAC | SF_FORMAT_PCM_16);
    const std::string float32 = file("f32.wav", stereo, SF_FORMAT_WAV | SF_FORMAT_FLOAT);
    const std::string float64 = file("f64.wav", mono, SF_FORMAT_WAV | SF_FORMAT_DOUBLE);
    // 8 bits: the samples without their low byte.
    Pcm eightBit = stereo;
    // Clearing the low byte, 0x1234 to 0x1200, gives just the values an 8-bit file can hold, so
    // the lossless case can ask for equality.
    for (int16_t &v : eightBit.samples) v = static_cast<int16_t>(v >> 8 << 8);
    const std::string u8 = file("u8.wav", eightBit, SF_FORMAT_WAV | SF_FORMAT_PCM_U8);
    // 24 bits: each sample's nearest 16-bit value is the sample it came from.
    std::vector<int32_t> wide(mono.samples.size());
    // The sample goes into the upper 16 bits. The added part runs from -25600 to 25344, less than
    // half of 65536, so rounding always returns to the sample; it is a multiple of 256, so the 24
    // bits kept by the file hold it whole.
    for (size_t i = 0; i < wide.size(); ++i)
        wide[i] = static_cast<int32_t>(mono.samples[i]) * 65536 +
                  static_cast<int32_t>(i % 200) * 256 - 25600;
    const std::string flac24 = support::writeSoundFile((dir.path() / "24.flac").string(), 11025, 1,
                                                       wide, SF_FORMAT_FLAC | SF_FORMAT_PCM_24);
    // Only samples without any difference have an infinite ratio, so this minimum asks for
    // equality.
    const double exact = std::numeric_limits<double>::infinity();
    // Without a choice on the command line, the mono inputs are expected to become WAVC and the
    // stereo ones plain ACM; --wavc changes that for one stereo case.
    const struct {
        std::string input;
        QStringList options;
        const Pcm *pcm;
        bool wavc;
        double minSNR;
    } cases[] = {
        {wav, {}, &stereo, false, 30},
        {wav, {"--wavc", "--bitrate", "282"}, &stereo, true, 40},
        {wav, {"--col-shift", "3"}, &stereo, false, 30},
        {flac, {}, &mono, true, 25},
        {float32, {}, &stereo, false, 30},
        {float64, {"--bitrate", "100"}, &mono, true, 30},
        {wav, {"--lossless"}, &stereo, false, exact},
        {flac, {"--lossless"}, &mono, true, exact},
        {float32, {"--lossless"}, &stereo, false, exact},
        {float64, {"--lossless"}, &mono, true, exact},
        {u8, {"--lossless"}, &eightBit, false, exact},
        {flac24, {"--lossless"}, &mono, true, exact},
    };
    for (const auto &c : cases) {
        // The same name in each round, so from the second on the tool also has to replace an
        // existing file.
        const std::string output = (dir.path() / "out.acm").string();
        const CliRun run = runCli(QStringList{"encode", q(c.input), q(output)} + c.options);
        const std::string what = c.input + " " + c.options.join(' ').toStdString();
        ASSERT_EQ(run.status, 0) << what << ": " << run.err.toStdString();
        // Success is silent unless --verbose is given.
        EXPECT_TRUE(run.out.isEmpty() && run.err.isEmpty()) << what;
        const support::DecodedACM d = support::decodeACM(output);
        EXPECT_EQ(d.channels, c.pcm->channels) << what;
        EXPECT_EQ(d.rate, c.pcm->rate) << what;
        EXPECT_EQ(d.frames, c.pcm->frames()) << what;
        EXPECT_EQ(d.wavc, c.wavc) << what;
        // Stops here on a wrong length, because the ranges below are cut from both sample lists
        // alike.
        ASSERT_EQ(d.samples.size(), c.pcm->samples.size()) << what;
        // Past the start, which a lossy stream fades in (2 << col_shift values).
        const auto start =
            static_cast<std::ptrdiff_t>(c.options.contains("--lossless") ? 0 : 2 << d.colShift);
        // The skipped start is counted in values over both channels: with a col_shift of 5 it is
        // 64 values, or 32 stereo frames. A lossless stream is compared from its first value.
        EXPECT_GE(support::snrDecibels({c.pcm->samples.begin() + start, c.pcm->samples.end()},
                                       {d.samples.begin() + start, d.samples.end()}),
                  c.minSNR)
            << what;
    }
    // --verbose says what was written.
    const std::string output = (dir.path() / "v.acm").string();
    const CliRun run = runCli({"encode", q(wav), q(output), "--verbose", "--bitrate", "100"});
    EXPECT_EQ(run.status, 0);
    EXPECT_TRUE(run.out.startsWith(q(output) + ": ")) << run.out.toStdString();
    EXPECT_TRUE(run.out.contains("col_shift 5")) << run.out.toStdString();
    // A rate the format cannot meet is said, in one line.
    const CliRun low = runCli({"encode", q(wav), q(output), "--bitrate", "5"});
    // Missing the rate is a warning and not a failure, and the message gives both the rate reached
    // and the rate asked for.
    EXPECT_EQ(low.status, 0);
    EXPECT_TRUE(low.err.startsWith("skaldwick-cli: warning: " + q(output) + ": reached "))
        << low.err.toStdString();
    EXPECT_TRUE(low.err.endsWith(" kbit/s of the 5 asked: even the coarsest step the format "
                                 "allows takes that much\n"))
        << low.err.toStdString();
}

// Every kind the player plays: ACM and WAVC (under a .wav name too) and Ogg Vorbis as the player
// decodes them, a MUS playlist as the export writes it (its entries, then the final ending), an
// archive's entry. The stream decodes to them, exactly when lossless.
TEST(CliEncode, EveryKindThePlayerPlaysBecomesACM) {
    PlaylistFixture f;
    GameFixture g;
    const std::string wavc = f.dir.write("mono.wav", acm(g.cafe, true));
    const std::string ogg = support::writeVorbisFile(f.dir, "in.ogg", sound(2, 11025, 9));
    // An empty stereo sound at the usual rate, used as a form: the copies below keep its rate and
    // channels and get samples of their own.
    const Pcm music = sound(2, 0, 0);
    Pcm playlist = music, oggPcm = music, cafe = g.cafe;
    playlist.samples = concatenated({&f.a, &f.b, &f.c, &f.ce});
    // Vorbis is lossy, so the expected samples are those the player decodes from the file, not the
    // ones it was made from.
    oggPcm.samples = support::playerSamples(ogg);
    // Without this check, two empty lists could agree and the Ogg cases would pass without testing
    // anything.
    ASSERT_FALSE(oggPcm.samples.empty());
    const double exact = std::numeric_limits<double>::infinity();
    // The plain file, the renamed WAVC, the Ogg file, the playlist and the archive entries go
    // through the same command. The mono sounds are expected to come out as WAVC again.
    const struct {
        QStringList arguments;
        const Pcm *pcm;
        bool wavc;
        double minSNR;
    } cases[] = {
        {{q(f.path("T/TA.acm")), "--lossless"}, &f.a, false, exact},
        {{q(wavc), "--lossless"}, &cafe, true, exact},
        {{q(ogg), "--lossless"}, &oggPcm, false, exact},
        {{q(ogg)}, &oggPcm, false, 20},
        {{q(f.mus), "--lossless"}, &playlist, false, exact},
        {{q(f.mus), "--bitrate", "200", "--col-shift", "4"}, &playlist, false, 30},
        {{q(g.archive), "--entry", "2", "--lossless"}, &cafe, true, exact},
        {{q(g.archive), "--name", "HELLO", "--lossless"}, &g.hello, false, exact},
    };
    for (const auto &c : cases) {
        const std::string output = f.path("out.acm");
        // INPUT, then OUTPUT, then the options.
        const CliRun run =
            runCli(QStringList{"encode", c.arguments[0], q(output)} + c.arguments.mid(1));
        const std::string what = c.arguments.join(' ').toStdString();
        ASSERT_EQ(run.status, 0) << what << ": " << run.err.toStdString();
        EXPECT_TRUE(run.out.isEmpty() && run.err.isEmpty())
            << what << ": " << run.err.toStdString();
        const support::DecodedACM d = support::decodeACM(output);
        EXPECT_EQ(d.channels, c.pcm->channels) << what;
        EXPECT_EQ(d.wavc, c.wavc) << what;
        ASSERT_EQ(d.samples.size(), c.pcm->samples.size()) << what;
        // The minimum doubles as the sign of a lossless case, which is compared from the first
        // value; the others skip the start that fades in.
        const auto start = static_cast<std::ptrdiff_t>(c.minSNR == exact ? 0 : 2 << d.colShift);
        EXPECT_GE(support::snrDecibels({c.pcm->samples.begin() + start, c.pcm->samples.end()},
                                       {d.samples.begin() + start, d.samples.end()}),
                  c.minSNR)
            << what;
    }
}

TEST(CliEncode, RefusesWithAReasonAndKeepsTheOldFile) {
    support::TempDir dir;
    const std::string old = dir.write("old.acm", std::string("the old file"));
    // Three readable sounds that each break one limit of the format: three channels, no frames,
    // and a rate of 4000 Hz where 4096 is the lowest.
    Pcm surround = support::makeSignal(support::Signal::Tone, 22050, 3, 100);
    Pcm empty = support::makeSignal(support::Signal::Tone, 22050, 2, 0);
    Pcm slow = support::makeSignal(support::Signal::Tone, 4000, 1, 100);
    const int format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
    const QString three =
        q(support::writeSoundFile((dir.path() / "3.wav").string(), surround, format));
    const QString none = q(support::writeSoundFile((dir.path() / "0.wav").string(), empty, format));
    const QString low = q(support::writeSoundFile((dir.path() / "low.wav").string(), slow, format));
    const QString text = q(dir.write("text.wav", std::string("not a sound at all")));
    const QString good = q(
        support::writeSoundFile((dir.path() / "good.wav").string(),
                                support::makeSignal(support::Signal::Tone, 22050, 2, 100), format));
    // Most cases aim at the old file, so each refusal is also a chance to damage it; its content
    // is checked once after the loop.
    const QString out = q(old), missing = q((dir.path() / "missing.wav").string());
    // The first seven cases fail on a file or folder, status 1; the last four are command lines
    // that contradict themselves, lack an argument or give a value out of range, status 2.
    const struct {
        QStringList arguments;
        int status;
        QString message;
    } cases[] = {
        {{three, out},
         1,
         three + ": an ACM stream holds one or two channels, and this sound has 3"},
        {{none, out}, 1, none + ": the sound has no frames, and an ACM stream cannot be empty"},
        {{low, out},
         1,
         low + ": an ACM stream's rate is 4096 to 65535 Hz, and this sound's is 4000"},
        {{text, out}, 1, text + ": "},
        {{missing, out}, 1, missing + ": No such file or directory"},
        {{good, q((dir.path() / "no/such/dir/x.acm").string())}, 1, "Can't create"},
        {{good}, 2, "encode takes INPUT and OUTPUT"},
        {{good, out, "--lossless", "--bitrate", "100"}, 2, "--lossless takes neither"},
        {{good, out, "--bitrate", "fast"}, 2, "--bitrate takes a whole number of kbit/s"},
        {{good, out, "--col-shift", "16"}, 2, "--col-shift takes 0 to 15"},
    };
    for (const auto &c : cases) {
        const CliRun run = runCli(QStringList{"encode"} + c.arguments);
        const std::string what = c.arguments.join(' ').toStdString();
        EXPECT_EQ(run.status, c.status) << what << ": " << run.err.toStdString();
        const QString first = run.err.section('\n', 0, 0);
        // The message has to come right after the program's name, so it starts with the input's
        // path where a file is to blame.
        EXPECT_TRUE(first.startsWith("skaldwick-cli: " + c.message))
            << what << ": " << first.toStdString();
    }
    std::ifstream kept(old);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(kept), {}), "the old file");
    // Nothing is left beside the target.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 6);
}

} // namespace
