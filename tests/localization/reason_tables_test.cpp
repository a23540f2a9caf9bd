// Every reason a failure can carry is in every string table the application ships, under the same
// arguments, and the English table says it as the code's English does.
#include "acm/acm.h"
#include "acm/reasons.h"
#include "archives/reasons.h"
#include "base/reasons.h"
#include "bundle/reasons.h"
#include "inputs/reasons.h"
#include "localization/strings_table.h"
#include "mus/reasons.h"
#include "playback/reasons.h"
#include "sources/reasons.h"
#include "ui/error.h"

#include <QDir>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <span>
#include <zlib.h>

namespace {

// Every catalog of phrases: its folder, its name, its phrases.
const struct {
    // Both strings must match the source tree, because EveryCatalogIsListed compares
    // "folder::name" with what it finds in the headers. The span only refers to the catalog's
    // array and copies nothing.
    std::string folder, name;
    std::span<const base::Phrase> phrases;
} kCatalogs[] = {
    {"acm", "kReasons", acm::kReasons},           {"archives", "kReasons", archives::kReasons},
    {"base", "kReasons", base::kReasons},         {"bundle", "kReasons", bundle::kReasons},
    {"inputs", "kReasons", inputs::kReasons},     {"mus", "kReasons", mus::kReasons},
    {"playback", "kReasons", playback::kReasons}, {"sources", "kReasons", sources::kReasons},
    {"ui", "kMessages", ui::kMessages},
};

const QString kTables = QStringLiteral(SKALD_SOURCE_RESOURCE_DIR "/lproj");

// A string_view need not end in a null character, so the length is passed along.
QString qs(std::string_view s) {
    return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size()));
}

// Found as the headers declare them ("constexpr base::Phrase kReasons[] = {").
TEST(ReasonTables, EveryCatalogIsListed) {
    // The prefix is optional because a header inside namespace base can write plain Phrase. Group
    // 2 is the array's name: a kReasons declared in acm/reasons.h becomes "acm::kReasons".
    const QRegularExpression declaration(
        QStringLiteral(R"(constexpr\s+(base::)?Phrase\s+(\w+)\s*\[\])"));
    // As sets, the two compare the same whatever order the directories are listed in. The
    // comparison works both ways: a catalog missing from kCatalogs fails, and so does an entry
    // whose declaration is gone.
    std::set<std::string> onDisk, listed;
    for (const auto &folder : std::filesystem::directory_iterator(SKALD_SOURCE_DIR)) {
        const std::string name = folder.path().filename().string();
        if (!folder.is_directory() || name == "tests" || name.starts_with(".") ||
            name.starts_with("build"))
            continue;
        // The search goes one level deep, so a catalog is found when its header lies directly in a
        // top-level folder.
        for (const auto &file : std::filesystem::directory_iterator(folder.path())) {
            if (file.path().extension() != ".h") continue;
            std::ifstream in(file.path());
            // The header is read whole rather than line by line, since \s in the pattern may also
            // match a line break within a declaration.
            const std::string text{std::istreambuf_iterator<char>(in), {}};
            for (const QRegularExpressionMatch &m : declaration.globalMatch(qs(text)))
                onDisk.insert(name + "::" + m.captured(2).toStdString());
        }
    }
    for (const auto &catalog : kCatalogs) listed.insert(catalog.folder + "::" + catalog.name);
    EXPECT_EQ(onDisk, listed) << "every catalog of phrases belongs in kCatalogs";
}

TEST(ReasonTables, KeysAreWellFormedAndUnique) {
    // One set serves all the catalogs, because their phrases are looked up in the same Localizable
    // table, where two catalogs sharing a key would share one text.
    std::set<std::string_view> seen;
    for (const auto &catalog : kCatalogs)
        for (const base::Phrase &phrase : catalog.phrases) {
            // The length is checked too, because "____" starts and ends with two underscores yet
            // has no name between them.
            EXPECT_TRUE(phrase.key.size() > 4 && phrase.key.starts_with("__") &&
                        phrase.key.ends_with("__"))
                << phrase.key;
            EXPECT_TRUE(seen.insert(phrase.key).second) << phrase.key << " twice";
            EXPECT_FALSE(phrase.english.empty()) << phrase.key;
        }
}

TEST(ReasonTables, EveryTableHoldsEveryReason) {
    const QStringList languages = QDir(kTables).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    ASSERT_TRUE(languages.contains(u"en"_qs));
    for (const QString &language : languages) {
        const auto table =
            localization::readStringsTable(kTables + u'/' + language + u"/Localizable.strings"_qs);
        ASSERT_TRUE(table.has_value()) << language.toStdString();
        for (const auto &catalog : kCatalogs)
            for (const base::Phrase &phrase : catalog.phrases) {
                const QString key = qs(phrase.key), english = qs(phrase.english);
                const std::string where = language.toStdString() + " " + std::string(phrase.key);
                // Stops the test here, since the checks below would otherwise judge the empty
                // string that value() gives for a missing key.
                ASSERT_TRUE(table->contains(key)) << where;
                const QString text = table->value(key);
                EXPECT_FALSE(text.isEmpty()) << where;
                // Only the number of arguments is compared, so a translation is free to word the
                // text around them.
                EXPECT_EQ(text.count(u"%@"_qs), english.count(u"%@"_qs)) << where;
                // English as the code says it, the application named.
                if (language == u"en") {
                    // The table writes __APPNAME__ where the code's English has the name itself.
                    // The replacement is done on a copy because replace() changes the string it is
                    // called on.
                    EXPECT_EQ(QString(text).replace(u"__APPNAME__"_qs, u"Skaldwick"_qs), english)
                        << where;
                }
            }
    }
}

// The command line and the logs keep reading the decoder's own words for every code it gives.
TEST(ReasonTables, TheDecodersMessagesReadAsItsOwn) {
    // The range runs across ACM_OK, which is skipped because it is no failure.
    for (int code = -9; code <= 1; ++code) {
        if (code == ACM_OK) continue;
        EXPECT_EQ(sources::decoderError(code).english(), acm_strerror(code)) << code;
    }
}

TEST(ReasonTables, ZlibsReasonsReadAsItsOwn) {
    // zlib's own codes run from -6 (Z_VERSION_ERROR) to 2 (Z_NEED_DICT), so -7 also checks a
    // status below the lowest. Nothing is skipped: zero and the positive codes must agree with
    // zError as well.
    for (int status = -7; status <= 2; ++status)
        EXPECT_EQ(archives::zlibError(status).english(), zError(status)) << status;
}

} // namespace
