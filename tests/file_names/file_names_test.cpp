/*
 * Checks the conversion between file names as raw bytes and as QString. A byte that is not part of
 * valid UTF-8 becomes the lone surrogate 0xDC00 plus its value, so converting back restores it.
 * The later tests apply this to command-line arguments, absolute paths and file URLs.
 */
#include "file_names/file_names.h"

#include <gtest/gtest.h>

#include <QDir>

namespace {

using namespace std::string_literals;

// Every byte string comes back as it was; what is valid UTF-8 reads as its text.
TEST(FileNames, BytesComeBackExactly) {
    const struct {
        std::string bytes;
        std::u16string text;
    } cases[] = {
        {"", u""s},
        {"/music/town.acm", u"/music/town.acm"s},
        {"caf\xc3\xa9 \xf0\x9f\x8e\xb5.mus", u"café 🎵.mus"s},
        {"caf\xe9.acm", u"caf\xdce9.acm"s},                 // Latin-1
        {"\xc0\xaf", u"\xdcc0\xdcaf"s},                     // overlong "/"
        {"\xed\xa0\x80", u"\xdced\xdca0\xdc80"s},           // an encoded surrogate
        {"\xf4\x90\x80\x80", u"\xdcf4\xdc90\xdc80\xdc80"s}, // past U+10FFFF
        {"\xe2\x82", u"\xdce2\xdc82"s},                     // cut short
        {"a\xff\xfe", u"a\xdcff\xdcfe"s},
        {"x\0y"s, u"x\0y"s},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.bytes);
        const QString name = file_names::fromBytes(c.bytes);
        EXPECT_EQ(name, QString::fromStdU16String(c.text));
        EXPECT_EQ(file_names::toBytes(name), c.bytes);
    }
    // Bytes 0 to 127 are ASCII; 128 to 255 are never valid UTF-8 alone, so they take the escape.
    for (int b = 0; b < 256; ++b) {
        const std::string one(1, static_cast<char>(b));
        EXPECT_EQ(file_names::toBytes(file_names::fromBytes(one)), one) << b;
    }
}

TEST(FileNames, TextThatNoNameMadeIsWrittenAsUTF8) {
    // The final e is written as \x65 because a hex escape swallows the hex digits after it, and
    // \x9fe would be read as one.
    EXPECT_EQ(file_names::toBytes(QStringLiteral("Grüße")), "Gr\xc3\xbc\xc3\x9f\x65");
    // A lone surrogate that escapes no byte.
    EXPECT_EQ(file_names::toBytes(QString(QChar(0xD800))), "\xef\xbf\xbd");
    // 0xDC41 would stand for byte 0x41, but that is a plain A and needs no escape, so U+FFFD is
    // written.
    EXPECT_EQ(file_names::toBytes(QString(QChar(0xDC41))), "\xef\xbf\xbd");
}

TEST(FileNames, ArgumentsAndAbsolutePaths) {
    char program[] = "skaldwick-cli", latin[] = "caf\xe9.acm";
    char *argv[] = {program, latin};
    const QStringList arguments = file_names::arguments(2, argv);
    ASSERT_EQ(arguments.size(), 2);
    EXPECT_EQ(file_names::toBytes(arguments[1]), latin);

    const QString cwd = file_names::fromBytes(std::filesystem::current_path().string());
    EXPECT_EQ(file_names::absolutePath(arguments[1]), cwd + u'/' + arguments[1]);
    // Dot parts and the trailing slash go, yet the root keeps its slash.
    EXPECT_EQ(file_names::absolutePath(QStringLiteral("/a/./b/../c/")), QStringLiteral("/a/c"));
    EXPECT_EQ(file_names::absolutePath(QStringLiteral("/")), QStringLiteral("/"));
}

TEST(FileNames, FileUrlsGiveTheirBytes) {
    // %E9 has to arrive as the byte 0xE9, which is not UTF-8 here.
    EXPECT_EQ(file_names::toBytes(file_names::fromFileUrl(QUrl("file:///music/caf%E9%20b.acm"))),
              "/music/caf\xe9 b.acm");
    EXPECT_EQ(file_names::fromFileUrl(QUrl("file:///music/caf%C3%A9.acm")), u"/music/café.acm");
    EXPECT_TRUE(file_names::fromFileUrl(QUrl("https://example.org/a.acm")).isNull());
}

} // namespace
