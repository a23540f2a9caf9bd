// `skaldwick-cli game` on a game folder laid out as real installations are (tests/support's
// RichGame), under the German preference that finds its localized archive and table.

#include "tests/cli/cli_fixture.h"
#include "tests/support/acm_writer.h"
#include "tests/support/patience.h"
#include "tests/support/rich_game.h"
#include "tests/support/sound_files.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>

#include <gtest/gtest.h>
#include <sndfile.h>

#include <filesystem>
#include <set>

namespace {

using namespace clitest;
using support::RichGame;

// Runs the command-line tool on a generated game folder and judges it by its exit status, its two
// output streams and the files it writes. Each test builds its own RichGame and passes this map to
// runCli wherever the listed language matters. The listing test pins down the JSON, the export and
// play tests check what happens to sounds that cannot be read, and the last two change the game.
// For the replacement round trip, listed() and entryNamed() fetch the state of one sound between
// the steps.
const std::map<QString, QString> kGerman = {{"LANGUAGE", "de"}};

// Uses EXPECT because ASSERT macros cannot be used in a function that returns a value. After a
// failed run the parse of bad output gives an empty object, so callers see missing fields instead
// of a crash.
QJsonObject listed(const RichGame &game, const QStringList &more = {}) {
    const CliRun run =
        runCli(QStringList{"game", "list", "--json", q(game.root())} + more, kGerman);
    EXPECT_EQ(run.status, 0) << run.err.toStdString();
    return QJsonDocument::fromJson(run.out.toUtf8()).object();
}

// Matches the name exactly, letter case included. The empty object returned for a missing name
// reads as "" and false, which would satisfy a check such as EXPECT_FALSE on "replaced"; the
// recorded failure is what keeps such a test from passing.
QJsonObject entryNamed(const QJsonObject &list, const QString &name) {
    for (const QJsonValue &entry : list["entries"].toArray())
        if (entry.toObject()["name"].toString() == name) return entry.toObject();
    ADD_FAILURE() << "no entry " << name.toStdString();
    return {};
}

TEST(CliGame, ListJsonHoldsExactlyWhatTheFolderHolds) {
    const RichGame game;
    const QJsonObject list = listed(game);
    EXPECT_EQ(list["game"].toString(), q(game.root()));
    EXPECT_EQ(list["key"].toString(), q(game.keyPath()));

    // A null pointer here means that the JSON must hold an explicit null.
    struct Expected {
        const char *name, *source, *archive;
        const char *size; // a file of the game whose size it is, or null for none
        const char *text;
        bool hides, readable;
        const char *error;
    };
    // Rows are compared by position, so they must stand in the order in which the tool lists them.
    // BELL01 is an override that still names the archive it hides, while LOST01 keeps its text
    // though its archive is gone. In "l\xc3\xa4utet" the bytes are UTF-8 for one letter; the
    // escape ends at the u, but a following a to f would be taken as a further hex digit.
    const Expected expected[] = {
        {"BC1", "music", nullptr, "BC1", nullptr, false, true, nullptr},
        {"BELL01", "override", "DATA/SOUNDS.BIF", "BELL01", "Die Glocke l\xc3\xa4utet.", true, true,
         nullptr},
        {"CRACK01", "archive", "cd1/data/broken.bif", nullptr, nullptr, false, false,
         "not a BIFF archive"},
        {"DRUM01", "archive", "CD2/Music/CD2Sounds.BIF", "DRUM01", nullptr, false, true, nullptr},
        {"Extra", "override", nullptr, "Extra", nullptr, false, true, nullptr},
        {"FIZZ01", "archive", "cd3/data/badzip.bif", nullptr, nullptr, false, false,
         "block 1 at byte 12 cannot be inflated: data error"},
        {"GONG01", "archive", "DATA/SOUNDS.BIF", "GONG01", nullptr, false, true, nullptr},
        {"HARP02", "archive", "DATA/SOUNDS.BIF", "HARP02", "Eine Harfe spielt.", false, true,
         nullptr},
        {"LOST01", "archive", "data/gone.bif", nullptr, "Verloren.", false, false,
         "No such file or directory"},
        {"TABLA01", "archive", "CD2/Music/CD2Sounds.BIF", "TABLA01", nullptr, false, true, nullptr},
        {"VOICE01", "archive", "lang/de_DE/locvoice.bif", "VOICE01", "Hallo, Reisender.", false,
         true, nullptr},
        {"WIND01", "archive", "cache/data/cached.bif", "WIND01", nullptr, false, true, nullptr},
    };
    const QJsonArray entries = list["entries"].toArray();
    // Must stop the test on a mismatch, because the loop below indexes expected by the entry's
    // position and would run past its end if there were more entries than rows.
    ASSERT_EQ(entries.size(), qsizetype(std::size(expected)));
    // Comparing whole JSON values keeps null apart from an empty string and from a missing key,
    // which toString() would all turn into empty text.
    const auto orNull = [](const char *text) {
        return text ? QJsonValue(QString::fromUtf8(text)) : QJsonValue(QJsonValue::Null);
    };
    for (qsizetype i = 0; i < entries.size(); ++i) {
        const QJsonObject e = entries[i].toObject();
        const Expected &x = expected[i];
        SCOPED_TRACE(x.name);
        EXPECT_EQ(e["name"].toString(), x.name);
        EXPECT_EQ(e["source"].toString(), x.source);
        EXPECT_EQ(e["archive"], orNull(x.archive));
        EXPECT_EQ(e["size"], x.size ? QJsonValue(qint64(game.files().at(x.size).size()))
                                    : QJsonValue(QJsonValue::Null));
        EXPECT_EQ(e["text"], orNull(x.text));
        EXPECT_EQ(e["hides_archived"].toBool(), x.hides);
        EXPECT_EQ(e["readable"].toBool(), x.readable);
        EXPECT_EQ(e["error"], orNull(x.error));
        // Being an override is not the same as being replaced: BELL01 hides an archived sound here
        // and still reports false, whereas HARP02 reports true after `game replace`.
        EXPECT_FALSE(e["replaced"].toBool());
    }
    // Collecting the states in a map leaves the order of the archives out of the comparison.
    std::map<QString, QString> states;
    for (const QJsonValue &archive : list["archives"].toArray())
        states[archive.toObject()["name"].toString()] = archive.toObject()["state"].toString();
    EXPECT_EQ(states, (std::map<QString, QString>{{"CD2/Music/CD2Sounds.BIF", "readable"},
                                                  {"DATA/SOUNDS.BIF", "readable"},
                                                  {"cache/data/cached.bif", "readable"},
                                                  {"cd1/data/broken.bif", "damaged"},
                                                  {"cd3/data/badzip.bif", "damaged"},
                                                  {"data/gone.bif", "missing"},
                                                  {"lang/de_DE/locvoice.bif", "readable"}}));

    // The table names the archives that cannot be read, and their sounds' sizes say so.
    const CliRun text = runCli({"game", "list", q(game.root()), "--search", "verloren"}, kGerman);
    ASSERT_EQ(text.status, 0) << text.err.toStdString();
    // The search word is lower case and occurs in the text "Verloren.", not in the name LOST01, so
    // this also shows that the search covers texts and ignores case. The " +" parts accept columns
    // of any width.
    EXPECT_TRUE(
        text.out.contains(QRegularExpression("LOST01 +data/gone.bif +unreadable +Verloren")))
        << text.out.toStdString();
    EXPECT_TRUE(text.out.contains("data/gone.bif: No such file or directory; its sounds cannot be "
                                  "read"))
        << text.out.toStdString();
}

TEST(CliGame, ExportWritesWhatReadsAndNamesWhatDoesNot) {
    const RichGame game;
    const support::TempDir out;
    const CliRun run = runCli(
        {"game", "export", q(game.root()), "--all", q(out.path().string()), "--format", "wav"},
        kGerman);
    // Status 1 reports the three unreadable sounds; the checks further down show that the others
    // were exported all the same.
    EXPECT_EQ(run.status, 1);
    QStringList errors = run.err.split(u'\n', Qt::SkipEmptyParts);
    // Sorting makes the check independent of the order of the messages. They share the same
    // prefix, so the sound's name decides: CRACK01, FIZZ01, LOST01.
    errors.sort();
    ASSERT_EQ(errors.size(), 3) << run.err.toStdString();
    const QString root = q(game.root());
    EXPECT_TRUE(errors[0].startsWith("skaldwick-cli: " + root + ": CRACK01: "))
        << errors[0].toStdString();
    EXPECT_TRUE(errors[1].startsWith("skaldwick-cli: " + root + ": FIZZ01: "))
        << errors[1].toStdString();
    EXPECT_TRUE(errors[2].startsWith("skaldwick-cli: " + root + ": LOST01: "))
        << errors[2].toStdString();
    for (const auto &[name, pcm] : game.sounds())
        EXPECT_EQ(readAudioFile((out.path() / (name + ".wav")).string()).samples, pcm.samples)
            << name;
    EXPECT_TRUE(std::filesystem::exists(out.path() / "BC1.wav"));
}

TEST(CliGame, PlayFindsTheNameInAnyLetterCase) {
    const RichGame game;
    const CliRun played = runCli({"game", "play", q(game.root()), "harp02"}, kGerman);
    EXPECT_EQ(played.status, 0) << played.err.toStdString();
    EXPECT_TRUE(played.out.trimmed().endsWith("finished")) << played.out.toStdString();
    // LOST01 is listed, so playing it fails with the reason its archive cannot be opened; NOPE
    // below is not listed and gets a different message with the same status.
    const CliRun lost = runCli({"game", "play", q(game.root()), "LOST01"}, kGerman);
    EXPECT_EQ(lost.status, 1);
    EXPECT_TRUE(lost.err.contains("No such file or directory")) << lost.err.toStdString();
    const CliRun none = runCli({"game", "play", q(game.root()), "NOPE"}, kGerman);
    EXPECT_EQ(none.status, 1);
    EXPECT_EQ(none.err, "skaldwick-cli: " + q(game.root()) + ": no sound or playlist named NOPE\n");
    // A game given where a sound is asked for says how its sounds are reached.
    for (const QString &whole : {q(game.root()), q(game.keyPath())}) {
        const CliRun played = runCli({"play", whole});
        // The same mistake gives status 2 from `play` but 1 from `info`, for the folder and for
        // its key file alike.
        EXPECT_EQ(played.status, 2);
        EXPECT_TRUE(played.err.startsWith("skaldwick-cli: " + whole +
                                          " is a game; its sounds are "
                                          "listed by 'skaldwick-cli game list GAME'"))
            << played.err.toStdString();
        const CliRun described = runCli({"info", whole});
        EXPECT_EQ(described.status, 1);
        EXPECT_TRUE(described.err.startsWith("skaldwick-cli: " + whole + ": a game; "))
            << described.err.toStdString();
    }
}

// Replace, then what the game reads (and what plays) is the new sound; restore, and it is the
// original again.
TEST(CliGame, ReplaceThenRestore) {
    const RichGame game;
    const support::TempDir dir;
    const support::Pcm mine = support::makeSignal(support::Signal::Tone, 22050, 2, 3000, 90);
    // The source must be lossless, as must the replacement (--lossless) and the WAV export,
    // because the samples are later compared for exact equality.
    const std::string file = support::writeSoundFile((dir.path() / "mine.flac").string(), mine,
                                                     SF_FORMAT_FLAC | SF_FORMAT_PCM_16);
    const QString root = q(game.root());
    const CliRun replaced =
        runCli({"game", "replace", root, "HARP02", q(file), "--lossless"}, kGerman);
    ASSERT_EQ(replaced.status, 0) << replaced.err.toStdString();
    const QJsonObject harp = entryNamed(listed(game), "HARP02");
    EXPECT_EQ(harp["source"].toString(), "override");
    EXPECT_TRUE(harp["replaced"].toBool());
    EXPECT_TRUE(harp["hides_archived"].toBool());

    // Exports one sound by narrowing --all with --search. Status 0 is expected because the search
    // leaves out the unreadable sounds that make a full export end with 1. A new folder for each
    // call means that a file from an earlier export cannot be mistaken for this one's.
    const auto exported = [&](const char *name) {
        const support::TempDir out;
        const CliRun run = runCli({"game", "export", root, "--all", q(out.path().string()),
                                   "--search", name, "--format", "wav"},
                                  kGerman);
        EXPECT_EQ(run.status, 0) << run.err.toStdString();
        return readAudioFile((out.path() / (std::string(name) + ".wav")).string()).samples;
    };
    EXPECT_EQ(exported("HARP02"), mine.samples);
    EXPECT_EQ(runCli({"game", "play", root, "HARP02"}, kGerman).status, 0);

    const CliRun restored = runCli({"game", "restore", root, "HARP02"}, kGerman);
    ASSERT_EQ(restored.status, 0) << restored.err.toStdString();
    EXPECT_EQ(exported("HARP02"), game.sounds().at("HARP02").samples);
    EXPECT_FALSE(entryNamed(listed(game), "HARP02")["replaced"].toBool());
    // The first restore used up the replacement, so a second one has nothing to undo and must
    // fail.
    const CliRun again = runCli({"game", "restore", root, "HARP02"}, kGerman);
    EXPECT_EQ(again.status, 1);
    EXPECT_EQ(again.err, "skaldwick-cli: the sound HARP02 is not replaced\n");
}

// On a file system that is full or read-only, a replacement fails with the system's reason and
// leaves every file and folder of the game as it was. The game is copied into a small tmpfs of
// a private mount namespace (unshare), where the test may fill or freeze it.
TEST(CliGame, AReplacementThatCannotBeWrittenLeavesTheGameAsItWas) {
    // Tries the very options used later: -r maps the user to root, which permits mounting, and -m
    // gives a private mount namespace. A missing unshare program also yields a nonzero result, and
    // so a skip.
    if (QProcess::execute("unshare", {"-rm", "true"}) != 0)
        GTEST_SKIP() << "no private mount namespace here (unshare -rm)";
    const RichGame game;
    const support::TempDir dir;
    const std::string mount = (dir.path() / "mnt").string();
    std::filesystem::create_directory(mount);
    // Noise hardly compresses, so the encoded sound cannot fit in the 16 KiB that the script
    // leaves free.
    const std::string file =
        support::writeSoundFile((dir.path() / "long.wav").string(),
                                support::makeSignal(support::Signal::Noise, 22050, 2, 220500, 91),
                                SF_FORMAT_WAV | SF_FORMAT_PCM_16);
    // Every file's bytes and every folder, before and after the replacement.
    const QString script = R"(set -e
mount -t tmpfs -o size=4m tmpfs "$1"
cp -a "$2" "$1/game"
if [ "$5" = full ]; then
    dd if=/dev/zero of="$1/filler" bs=4096 2>/dev/null || true
    truncate -s -16k "$1/filler"
else
    mount -o remount,ro "$1"
fi
listing() { (cd "$1/game" && find . -type d | sort && find . -type f -exec sha256sum {} + | sort); }
listing "$1" >"$6/before"
set +e
LANGUAGE=en "$3" game replace "$1/game" HARP02 "$4" 2>"$6/err"
echo $? >"$6/status"
listing "$1" >"$6/after"
)";
    for (const char *how : {"full", "read-only"}) {
        SCOPED_TRACE(how);
        // Lies outside the tmpfs, so the script can still record its results when that file system
        // is full or read-only.
        const support::TempDir results;
        QProcess process;
        // The "sh" after the script becomes $0, so the mount point is $1, the game $2, the tool
        // $3, the sound $4, the case $5 and the results folder $6. In the full case dd writes
        // until space runs out, then truncate gives back 16 * 1024 = 16384 bytes, so a write can
        // begin but not finish.
        process.start("unshare", {"-rm", "sh", "-c", script, "sh", q(mount), q(game.root()),
                                  SKALDWICK_CLI, q(file), how, q(results.path().string())});
        ASSERT_TRUE(process.waitForFinished(support::kPatienceMs));
        // This is the script's own status: set -e makes a failed setup step show up here, while
        // the tool's status goes to a file, since the tool is expected to fail.
        ASSERT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
        const auto slurp = [&](const char *name) {
            QFile f(q((results.path() / name).string()));
            EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << name;
            return QString::fromUtf8(f.readAll());
        };
        EXPECT_EQ(slurp("status").trimmed(), "1");
        const QString err = slurp("err");
        EXPECT_TRUE(err.startsWith("skaldwick-cli: ")) << err.toStdString();
        EXPECT_TRUE(err.contains(QString(how) == "full" ? "No space left on device"
                                                        : "Read-only file system"))
            << err.toStdString();
        // A listing that was never written would read as empty both times and compare equal, so it
        // must first be shown to hold something.
        EXPECT_FALSE(slurp("before").isEmpty());
        // The listing names every file and folder, so a leftover temporary file in the game would
        // show up as well as a changed byte.
        EXPECT_EQ(slurp("after"), slurp("before"));
    }
}

} // namespace
