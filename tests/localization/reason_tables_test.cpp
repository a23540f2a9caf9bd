// Every reason a failure can carry is in every string table the application ships, under the same
// arguments, and the English table says it as the code's English does.
#include "acm/acm.h"
#include "acm/reasons.h"
#include "archives/reasons.h"
#include "base/files.h"
#include "base/languages.h"
#include "base/reasons.h"
#include "inputs/reasons.h"
#include "localization/localized_text.h"
#include "localization/parlandi.h"
#include "localization/strings_table.h"
#include "mus/reasons.h"
#include "playback/reasons.h"
#include "playback/replace_file.h"
#include "sources/reasons.h"
#include "tests/support/temp_dir.h"

#include <QDir>

#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <span>
#include <sys/stat.h>
#include <zlib.h>

namespace {

// Each layer's catalog: its folder's reasons.h.
const struct {
    std::string folder;
    std::span<const base::Phrase> phrases;
} kCatalogs[] = {
    {"acm", acm::kReasons},         {"archives", archives::kReasons},
    {"base", base::kReasons},       {"inputs", inputs::kReasons},
    {"mus", mus::kReasons},         {"playback", playback::kReasons},
    {"sources", sources::kReasons},
};

const QString kTables = QStringLiteral(SKALD_SOURCE_RESOURCE_DIR "/lproj");

QString qs(std::string_view s) {
    return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size()));
}

TEST(ReasonTables, EveryCatalogIsListed) {
    std::set<std::string> onDisk, listed;
    for (const auto &entry : std::filesystem::directory_iterator(SKALD_SOURCE_DIR))
        if (std::filesystem::exists(entry.path() / "reasons.h"))
            onDisk.insert(entry.path().filename().string());
    for (const auto &catalog : kCatalogs) listed.insert(catalog.folder);
    EXPECT_EQ(onDisk, listed) << "a layer's reasons.h belongs in kCatalogs";
}

TEST(ReasonTables, KeysAreWellFormedAndUnique) {
    std::set<std::string_view> seen;
    for (const auto &catalog : kCatalogs)
        for (const base::Phrase &phrase : catalog.phrases) {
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
                ASSERT_TRUE(table->contains(key)) << where;
                const QString text = table->value(key);
                EXPECT_FALSE(text.isEmpty()) << where;
                EXPECT_EQ(text.count(u"%@"_qs), english.count(u"%@"_qs)) << where;
                if (language == u"en") {
                    EXPECT_EQ(text, english) << where;
                }
            }
    }
}

// The command line and the logs keep reading the decoder's own words for every code it gives.
TEST(ReasonTables, TheDecodersMessagesReadAsItsOwn) {
    for (int code = -9; code <= 1; ++code) {
        if (code == ACM_OK) continue;
        EXPECT_EQ(sources::decoderError(code).english(), acm_strerror(code)) << code;
    }
}

TEST(ReasonTables, ZlibsReasonsReadAsItsOwn) {
    for (int status = -7; status <= 2; ++status)
        EXPECT_EQ(archives::zlibError(status).english(), zError(status)) << status;
}

// What the windows say of files that cannot be read or written, through the shipped tables.
TEST(ReasonTables, FilesThatCannotBeReadOrWrittenAreExplainedInGerman) {
    support::TempDir dir;
    const std::string pipe = (dir.path() / "pipe").string();
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    const std::string missing = (dir.path() / "missing.acm").string();
    const QByteArray before = qgetenv("SKALD_RESOURCE_DIR");
    qputenv("SKALD_RESOURCE_DIR", SKALD_SOURCE_RESOURCE_DIR);
    base::setPreferredLanguagesProvider([] { return std::vector<std::string>{"de-DE"}; });
    Parlandi::sharedParlandi().clearCache();

    const auto failureOf = [](const auto &result) {
        EXPECT_FALSE(result);
        return result ? base::Failure("it succeeded") : result.failure();
    };
    const struct {
        const char *what;
        base::Failure failure;
        QString german;
    } cases[] = {
        {"missing", failureOf(base::readFile(missing)),
         u"Datei oder Verzeichnis nicht gefunden."_qs},
        {"directory", failureOf(base::refuseNonRegularFile(dir.path().string())),
         u"Ist ein Verzeichnis."_qs},
        {"pipe", failureOf(base::refuseNonRegularFile(pipe)),
         u"Eine benannte Pipe, keine reguläre Datei."_qs},
        {"no folder", failureOf(playback::replaceFile(missing + "/x.acm", {})),
         QString(
             u"„%1/x.acm“ kann nicht angelegt werden: Datei oder Verzeichnis nicht gefunden."_qs)
             .arg(QString::fromStdString(missing))},
    };
    for (const auto &c : cases)
        EXPECT_EQ(localization::reasonText(c.failure).toStdString(), c.german.toStdString())
            << c.what;

    base::setPreferredLanguagesProvider({});
    qputenv("SKALD_RESOURCE_DIR", before);
    Parlandi::sharedParlandi().clearCache();
}

} // namespace
