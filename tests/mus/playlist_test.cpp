#include "mus/playlist.h"

#include <gtest/gtest.h>

namespace {

using Error = mus::PlaylistRead::Error;

QByteArray plist(const char *dict) {
    return QByteArray("<plist><dict>") + dict + "</dict></plist>";
}

struct Case {
    const char *name;
    QByteArray output;
    Error error;
    QStringList files, epilogues;
    qint64 loop;
    bool epiloguesWellFormed;
};

TEST(MusPlaylistTest, ReadsTheScriptsOutput) {
    const char *ab = "<key>files</key><array><string>a</string><string>b</string></array>";
    const Case cases[] = {
        {"no list", "not a plist", Error::NoPropertyList, {}, {}, 0, true},
        {"array root", "<plist><array/></plist>", Error::NoPropertyList, {}, {}, 0, true},
        {"no files", plist("<key>loop</key><integer>1</integer>"), Error::NoFiles, {}, {}, 0, true},
        {"files not strings",
         plist("<key>files</key><array><integer>1</integer></array>"),
         Error::NoFiles,
         {},
         {},
         0,
         true},
        {"files only", plist(ab), Error::None, {"a", "b"}, {}, 0, true},
        {"endings and loop",
         plist(QByteArray(ab) + "<key>epilogues</key><array><string>e</string><string/></array>"
                                "<key>loop</key><integer>1</integer>"),
         Error::None,
         {"a", "b"},
         {"e", ""},
         1,
         true},
        {"loop as digits",
         plist(QByteArray(ab) + "<key>loop</key><string> 1 </string>"),
         Error::None,
         {"a", "b"},
         {},
         1,
         true},
        {"loop not a number",
         plist(QByteArray(ab) + "<key>loop</key><string>x</string>"),
         Error::None,
         {"a", "b"},
         {},
         0,
         true},
        {"loop a real",
         plist(QByteArray(ab) + "<key>loop</key><real>1.0</real>"),
         Error::None,
         {"a", "b"},
         {},
         0,
         true},
        {"ending not a string",
         plist(QByteArray(ab) + "<key>epilogues</key><array><true/><string>e</string></array>"),
         Error::None,
         {"a", "b"},
         {"", "e"},
         0,
         false},
        {"endings not an array",
         plist(QByteArray(ab) + "<key>epilogues</key><string>e</string>"),
         Error::None,
         {"a", "b"},
         {},
         0,
         false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const mus::PlaylistRead read = mus::readPlaylist(c.output);
        EXPECT_EQ(read.error, c.error);
        EXPECT_EQ(read.playlist.files, c.files);
        EXPECT_EQ(read.playlist.epilogues, c.epilogues);
        EXPECT_EQ(read.playlist.loop, c.loop);
        EXPECT_EQ(read.epiloguesWellFormed, c.epiloguesWellFormed);
    }
}

} // namespace
