/*
 * Feeds small hand-written property lists to the playlist reader and compares what comes back,
 * field by field. readPlaylist is the lenient step: a dictionary with missing or mistyped values
 * still reads, and the result records what was unusable. playlistFromScriptOutput is the strict
 * one, turning those same gaps into failures that carry the playlist's name. toStdStrings comes
 * last and turns the names read into the bytes handed to the renderer.
 */
#include "mus/playlist.h"

#include <gtest/gtest.h>

namespace {

// What the reader makes of the output: no playlist at all, one without files, or files.
enum class Read { NoPropertyList, NoFiles, Files };

QByteArray plist(const char *dict) {
    return QByteArray("<plist><dict>") + dict + "</dict></plist>";
}

// The fields after read hold the expected playlist; they are not compared when read is
// NoPropertyList, because the loop moves on after checking the failure.
struct Case {
    const char *name;
    QByteArray output;
    Read read;
    QStringList files, epilogues;
    qint64 loop;
    bool epiloguesWellFormed;
};

// The rows fix how each key degrades by itself. A bad loop becomes 0 and a bad files array counts
// as no files. A bad ending becomes an empty string in its place, so <true/> followed by e gives
// {"", "e"} and later endings keep their positions.
TEST(MusPlaylistTest, ReadsTheScriptsOutput) {
    const char *ab = "<key>files</key><array><string>a</string><string>b</string></array>";
    const Case cases[] = {
        {"no list", "not a plist", Read::NoPropertyList, {}, {}, 0, true},
        {"array root", "<plist><array/></plist>", Read::NoPropertyList, {}, {}, 0, true},
        {"no files", plist("<key>loop</key><integer>1</integer>"), Read::NoFiles, {}, {}, 0, true},
        {"files not strings",
         plist("<key>files</key><array><integer>1</integer></array>"),
         Read::NoFiles,
         {},
         {},
         0,
         true},
        {"files only", plist(ab), Read::Files, {"a", "b"}, {}, 0, true},
        {"endings and loop",
         plist(QByteArray(ab) + "<key>epilogues</key><array><string>e</string><string/></array>"
                                "<key>loop</key><integer>1</integer>"),
         Read::Files,
         {"a", "b"},
         {"e", ""},
         1,
         true},
        {"loop as digits",
         plist(QByteArray(ab) + "<key>loop</key><string> 1 </string>"),
         Read::Files,
         {"a", "b"},
         {},
         1,
         true},
        {"loop not a number",
         plist(QByteArray(ab) + "<key>loop</key><string>x</string>"),
         Read::Files,
         {"a", "b"},
         {},
         0,
         true},
        {"loop a real",
         plist(QByteArray(ab) + "<key>loop</key><real>1.0</real>"),
         Read::Files,
         {"a", "b"},
         {},
         0,
         true},
        {"ending not a string",
         plist(QByteArray(ab) + "<key>epilogues</key><array><true/><string>e</string></array>"),
         Read::Files,
         {"a", "b"},
         {"", "e"},
         0,
         false},
        // Names that are not UTF-8 come as data: "caf\xe9" and "\xff".
        {"paths as bytes",
         plist("<key>files</key><array><data>Y2Fm6Q==</data><string>b</string></array>"
               "<key>epilogues</key><array><data>/w==</data><string/></array>"),
         Read::Files,
         {QString::fromStdU16String(u"caf\xdce9"), "b"},
         {QString(QChar(0xdcff)), ""},
         0,
         true},
        {"endings not an array",
         plist(QByteArray(ab) + "<key>epilogues</key><string>e</string>"),
         Read::Files,
         {"a", "b"},
         {},
         0,
         false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const base::Result<mus::Playlist> read = mus::readPlaylist(c.output);
        // Stops the whole test on a mismatch, since the lines below use either the failure or the
        // playlist, and only one of them is there.
        ASSERT_EQ(bool(read), c.read != Read::NoPropertyList);
        if (!read) {
            EXPECT_EQ(read.failure().reason, "the playlist script printed no property list");
            continue;
        }
        EXPECT_EQ(read->files.has_value(), c.read == Read::Files);
        // An absent list compares as an empty one here; the line above is what tells the two
        // apart.
        EXPECT_EQ(read->files.value_or(QStringList()), c.files);
        EXPECT_EQ(read->epilogues, c.epilogues);
        EXPECT_EQ(read->loop, c.loop);
        // A missing epilogues key still counts as well formed; only a value of the wrong type
        // clears the flag.
        EXPECT_EQ(read->epiloguesWellFormed, c.epiloguesWellFormed);
    }
}

TEST(MusPlaylistTest, PathsGoToTheRendererAsTheBytesTheyName) {
    const base::Result<mus::Playlist> read = mus::readPlaylist(
        plist("<key>files</key><array><data>Y2Fm6Q==</data><string>ä</string></array>"));
    ASSERT_TRUE(read);
    // A byte that is not UTF-8 is kept as U+DC00 plus its value, so e9 travels as U+DCE9 and
    // leaves as the single byte e9. The ordinary ä leaves as its two UTF-8 bytes, c3 a4.
    EXPECT_EQ(mus::toStdStrings(*read->files), (std::vector<std::string>{"caf\xe9", "\xc3\xa4"}));
}

// The command-line tool's reading refuses more, each time naming the playlist.
TEST(MusPlaylistTest, TheToolsReadingRefusesWhatItCannotPlay) {
    const char *ab = "<key>files</key><array><string>a</string><string>b</string></array>";
    const struct {
        QByteArray output;
        const char *reason; // null: read
    } cases[] = {
        {"not a plist", "the playlist script printed no property list"},
        {plist("<key>loop</key><integer>1</integer>"), "the playlist script gave no list of files"},
        {plist(QByteArray(ab) + "<key>epilogues</key><string>e</string>"),
         "the playlist script gave a malformed list of endings"},
        {plist(ab), nullptr},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.output.toStdString());
        // The same endings that readPlaylist accepts with epiloguesWellFormed false are a failure
        // here.
        const base::Result<mus::Playlist> read = mus::playlistFromScriptOutput(c.output, "x.mus");
        ASSERT_EQ(bool(read), c.reason == nullptr);
        if (read) {
            EXPECT_EQ(read->files, QStringList({"a", "b"}));
        } else {
            EXPECT_EQ(read.failure().reason, c.reason);
            // The reason stays free of the file name; message() puts it in front.
            EXPECT_EQ(read.failure().message(), std::string("x.mus: ") + c.reason);
        }
    }
}

} // namespace
