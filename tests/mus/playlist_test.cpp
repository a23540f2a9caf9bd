/*
 * Checks how the output of the playlist script becomes a mus::Playlist or a failure with a reason.
 * readPlaylist looks at the property list alone, while playlistFromScriptOutput also weighs the
 * script's error text and puts the given file name into the failure. The tests are tables of small
 * property lists built by plist(), each with the result it must give. Paths are compared as raw
 * bytes, since a file name need not be valid UTF-8.
 */
#include "mus/playlist.h"

#include <gtest/gtest.h>

namespace {

using Paths = std::vector<std::string>;

// What the reader makes of the output: no playlist at all, one without files, or files.
enum class Read { NoPropertyList, NoFiles, Files };

// Wraps keys and values in the smallest property list with a dictionary at its root, so that a
// case states only the entries it is about.
std::string plist(const std::string &dict) {
    return "<plist><dict>" + dict + "</dict></plist>";
}

// The fields after read hold what the playlist must contain. Where no property list is expected
// they are not compared, as the loop moves on after checking the reason.
struct Case {
    const char *name;
    std::string output;
    Read read;
    Paths files, epilogues;
    int64_t loop;
    bool epiloguesWellFormed;
};

TEST(MusPlaylistTest, ReadsTheScriptsOutput) {
    const char *ab = "<key>files</key><array><string>a</string><string>b</string></array>";
    // A wrong type is treated differently by key. One entry that is no string makes the whole
    // files list count as absent, but among the endings it becomes "" in its place, so that the
    // later endings keep their index, and epiloguesWellFormed turns false. A loop is taken from an
    // integer or from digits with blanks around them: " 1 " gives 1, while "x" and the real 1.0
    // give 0. An array at the root counts as no property list.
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
         plist(std::string(ab) + "<key>epilogues</key><array><string>e</string><string/></array>"
                                 "<key>loop</key><integer>1</integer>"),
         Read::Files,
         {"a", "b"},
         {"e", ""},
         1,
         true},
        {"loop as digits",
         plist(std::string(ab) + "<key>loop</key><string> 1 </string>"),
         Read::Files,
         {"a", "b"},
         {},
         1,
         true},
        {"loop not a number",
         plist(std::string(ab) + "<key>loop</key><string>x</string>"),
         Read::Files,
         {"a", "b"},
         {},
         0,
         true},
        {"loop a real",
         plist(std::string(ab) + "<key>loop</key><real>1.0</real>"),
         Read::Files,
         {"a", "b"},
         {},
         0,
         true},
        {"ending not a string",
         plist(std::string(ab) + "<key>epilogues</key><array><true/><string>e</string></array>"),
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
         {"caf\xe9", "b"},
         {"\xff", ""},
         0,
         true},
        {"endings not an array",
         plist(std::string(ab) + "<key>epilogues</key><string>e</string>"),
         Read::Files,
         {"a", "b"},
         {},
         0,
         false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const base::Result<mus::Playlist> read = mus::readPlaylist(c.output);
        // A property list without files still reads successfully here; only
        // playlistFromScriptOutput turns that into a failure.
        ASSERT_EQ(bool(read), c.read != Read::NoPropertyList);
        if (!read) {
            EXPECT_EQ(read.failure().reason, "the playlist script printed no property list");
            continue;
        }
        // Needed beside the next check, where a missing list and an empty one would both compare
        // equal to no paths.
        EXPECT_EQ(read->files.has_value(), c.read == Read::Files);
        EXPECT_EQ(read->files.value_or(Paths()), c.files);
        EXPECT_EQ(read->epilogues, c.epilogues);
        EXPECT_EQ(read->loop, c.loop);
        EXPECT_EQ(read->epiloguesWellFormed, c.epiloguesWellFormed);
    }
}

TEST(MusPlaylistTest, PathsAreTheBytesTheyName) {
    const base::Result<mus::Playlist> read = mus::readPlaylist(
        plist("<key>files</key><array><data>Y2Fm6Q==</data><string>ä</string></array>"));
    ASSERT_TRUE(read);
    // Data gives its decoded bytes unchanged, here a lone \xe9 that is not valid UTF-8, while a
    // string gives its UTF-8 bytes: ä becomes \xc3\xa4.
    EXPECT_EQ(*read->files, (Paths{"caf\xe9", "\xc3\xa4"}));
}

// One wording for both programs, always about the playlist: a playlist when the output lists its
// files, whatever the script said besides; else the last line the script said, which tells what
// is wrong in the user's terms; else what is wrong with the output.
TEST(MusPlaylistTest, TheOutcomeOfARunIsWordedOnce) {
    // The cases show the order of precedence. A list of files wins even when the script also said
    // something. Without one, the last line of the error text is taken, with blanks and the final
    // line break removed: "a warning\n  the file is empty  \n" gives "the file is empty". Only
    // when the error text is empty does the reason describe the output itself.
    const char *ab = "<key>files</key><array><string>a</string><string>b</string></array>";
    const struct {
        std::string output;
        std::string errorText;
        const char *reason; // null: read
    } cases[] = {
        {"not a plist", "", "the playlist script printed no property list"},
        {plist("<key>loop</key><integer>1</integer>"), "",
         "the playlist script gave no list of files"},
        {"", "line 2 should give the number of entries, but reads “NaN”\n",
         "line 2 should give the number of entries, but reads “NaN”"},
        {"", "a warning\n  the file is empty  \n", "the file is empty"},
        {plist("<key>loop</key><integer>1</integer>"),
         "line 3 names a sound with control characters",
         "line 3 names a sound with control characters"},
        {plist(ab), "", nullptr},
        {plist(ab), "something it said on the way", nullptr},
        // An ending that is no path names none: that entry has no ending.
        {plist(std::string(ab) + "<key>epilogues</key><string>e</string>"), "", nullptr},
    };
    for (const auto &c : cases) {
        // These cases have no names, so the input itself identifies the one that fails.
        SCOPED_TRACE(c.output + " / " + c.errorText);
        const base::Result<mus::Playlist> read =
            mus::playlistFromScriptOutput(c.output, c.errorText, "x.mus");
        ASSERT_EQ(bool(read), c.reason == nullptr);
        if (read) {
            // files is optional; an absent list would compare unequal to the paths, so this also
            // checks that it is there.
            EXPECT_EQ(read->files, (Paths{"a", "b"}));
        } else {
            EXPECT_EQ(read.failure().reason, c.reason);
            EXPECT_EQ(read.failure().file, "x.mus");
        }
    }
}

// What the script says is wrong comes as a key and what it is about, worded by the playlist's
// phrases, so that the windows say it in the user's language; a key they do not know keeps the
// script's own English.
TEST(MusPlaylistTest, TheScriptsRefusalIsWordedByThePhrases) {
    // The entries must begin with the value of the refusal key, since a dictionary alternates keys
    // and values; further pairs carry what the refusal is about.
    const auto refusal = [](const std::string &entries) {
        return plist("<key>refusal</key>" + entries);
    };
    // The phrase depends on the details as well as on the code: "bad-count" with a text quotes it,
    // and without one only names the line. For "unreadable" the errno picks a system phrase, so 13
    // reads as EACCES, "Permission denied".
    const struct {
        std::string output;
        const char *key; // null: the script's words
        const char *english;
    } cases[] = {
        {refusal("<string>bad-count</string><key>line</key><integer>2</integer>"
                 "<key>text</key><string>NaN</string>"),
         "__MUS_BAD_COUNT__", "line 2 should give the number of entries, but reads “NaN”"},
        {refusal("<string>bad-count</string><key>line</key><integer>3</integer>"),
         "__MUS_COUNT_ON_LINE__", "line 3 should give the number of entries"},
        {refusal("<string>empty</string>"), "__MUS_EMPTY__",
         "the file is empty; its first line should give the playlist's name"},
        {refusal("<string>no-count</string><key>line</key><integer>1</integer>"),
         "__MUS_NO_COUNT__",
         "the file ends after the playlist's name on line 1; the next line should give the "
         "number of entries"},
        {refusal("<string>sound-control-characters</string><key>line</key><integer>4</integer>"),
         "__MUS_SOUND_CONTROL__", "line 4 names a sound with control characters"},
        {refusal("<string>too-large</string><key>limit</key><integer>1</integer>"),
         "__MUS_TOO_LARGE__", "the file is larger than a playlist can be (1 MiB)"},
        {refusal("<string>unreadable</string><key>errno</key><integer>13</integer>"),
         "__SYSTEM_EACCES__", "Permission denied"},
        {refusal("<string>not-regular-file</string>"), "__NOT_REGULAR_FILE__",
         "not a regular file"},
        {refusal("<string>something new</string>"), nullptr, "what the script said"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.output);
        // Each case gets the same error text, so a refusal that is known must win over it; only
        // the unknown code at the end falls back to these words, without their line break.
        const base::Result<mus::Playlist> read =
            mus::playlistFromScriptOutput(c.output, "what the script said\n", "x.mus");
        ASSERT_FALSE(read);
        EXPECT_EQ(read.failure().reason, c.english);
        EXPECT_EQ(read.failure().file, "x.mus");
        // A text that is not built from a phrase gives null. Both sides then become an empty
        // string, so a phrase missing where a key is expected fails the comparison instead of
        // dereferencing null.
        const base::Phrase *phrase = read.failure().text.phrase();
        EXPECT_EQ(phrase ? std::string(phrase->key) : std::string(), c.key ? c.key : "");
    }
}

} // namespace
