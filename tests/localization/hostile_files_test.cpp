// What the windows say of files that do not open or play, in German, through the shipped tables
// and the input layer as the windows use it: no English sentence in any of them.
#include "base/languages.h"
#include "inputs/archive_catalog.h"
#include "inputs/input_kind.h"
#include "inputs/playback_input.h"
#include "localization/localized_text.h"
#include "localization/parlandi.h"
#include "playback/replace_file.h"
#include "sources/open.h"
#include "tests/support/archive_builder.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <random>
#include <sys/stat.h>

namespace {

// Runs each test in German against the resource directory named at build time, then puts the
// process-wide settings back so that later tests do not inherit them.
class HostileFilesTest : public ::testing::Test {
protected:
    void SetUp() override {
        _before = qgetenv("SKALD_RESOURCE_DIR");
        qputenv("SKALD_RESOURCE_DIR", SKALD_SOURCE_RESOURCE_DIR);
        base::setPreferredLanguagesProvider([] { return std::vector<std::string>{"de"}; });
        // Cleared after the directory and the language are switched, so that tables cached by an
        // earlier test cannot answer for the German ones.
        Parlandi::sharedParlandi().clearCache();
    }
    void TearDown() override {
        base::setPreferredLanguagesProvider({});
        qputenv("SKALD_RESOURCE_DIR", _before);
        // Drops the German tables too, or the next test could still read them from the cache.
        Parlandi::sharedParlandi().clearCache();
    }

    // Why the file at path does not open as the windows open it: typed once, then opened as
    // that kind.
    QString whyNot(const std::string &path) {
        // A missing file, a folder and a pipe end here, before any kind is known. The rest part by
        // kind: archives go to the catalog, everything else to playback.
        const base::Result<inputs::InputKind> kind = inputs::sniff(path);
        if (!kind) return localization::reasonText(kind.failure(), QString::fromStdString(path));
        if (*kind == inputs::InputKind::Archive) {
            const inputs::ArchiveCatalog::Opened catalog = inputs::ArchiveCatalog::open(path);
            // EXPECT, not ASSERT, because ASSERT returns without a value and this function returns
            // a QString. If the file does open after all, the empty text returned also fails the
            // caller's comparison.
            EXPECT_FALSE(catalog) << path;
            return catalog
                       ? QString()
                       : localization::reasonText(catalog.failure(), QString::fromStdString(path));
        }
        const base::Result<inputs::PlaybackInput> input = inputs::openPlayback(path, *kind, {});
        EXPECT_FALSE(input) << path;
        return input ? QString()
                     : localization::reasonText(input.failure(), QString::fromStdString(path));
    }

    support::TempDir dir;

private:
    QByteArray _before;
};

// The seed is fixed, and the standard defines the sequence of mt19937, so the bytes are the same
// on every run and a failure can be repeated.
std::vector<uint8_t> noise(size_t size) {
    std::mt19937 random(26);
    std::vector<uint8_t> bytes(size);
    for (uint8_t &b : bytes) b = static_cast<uint8_t>(random());
    return bytes;
}

TEST_F(HostileFilesTest, EachReasonIsGerman) {
    const std::string pipe = (dir.path() / "pipe.acm").string();
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    std::filesystem::create_directory(dir.path() / "folder.acm");
    // Used three times: as a file named .acm, as the one entry of the archive that damaged.bif is
    // built from, and as an entry opened straight from memory.
    const std::vector<uint8_t> random = noise(3000);
    const std::vector<uint8_t> biff = support::buildBiff({{support::makeLocator(0, 0), 4, random}});
    // The name picks the path through whyNot, so equal contents can have different reasons:
    // empty.acm and empty.mus both hold nothing, but only the playlist's text speaks of a missing
    // first line.
    const struct {
        std::string path;
        const char *german;
    } cases[] = {
        {(dir.path() / "missing.acm").string(), "Datei oder Verzeichnis nicht gefunden."},
        {(dir.path() / "folder.acm").string(), "Ist ein Verzeichnis."},
        {pipe, "Eine benannte Pipe, keine reguläre Datei."},
        {dir.write("empty.acm", std::string()), "Die Datei ist leer."},
        {dir.write("random.acm", random), "Weder ein ACM-Strom noch eine Ogg-Vorbis-Datei."},
        {dir.write("damaged.bif", support::buildBifc(biff, {{64, true}})),
         "Das Archiv enthält keine Klänge.\n"
         "Block 1 bei Byte 12 lässt sich nicht entpacken: Datenfehler."},
        // Playlists, which the playlist script reads: what it finds wrong, and where.
        {dir.write("empty.mus", std::string()),
         "Die Datei ist leer; ihre erste Zeile sollte den Namen der Wiedergabeliste nennen."},
        {dir.write("nan.mus", std::string("NAN\nNaN\nA\n")),
         "Zeile 2 sollte die Zahl der Einträge nennen, lautet aber „NaN“."},
    };
    // toStdString gives UTF-8, so umlauts and quotation marks are compared byte for byte with the
    // literals above.
    for (const auto &c : cases) EXPECT_EQ(whyNot(c.path).toStdString(), c.german) << c.path;

    // Entries as the archive window plays them: one that neither decoder takes, an empty one.
    const struct {
        std::vector<uint8_t> bytes;
        const char *german;
    } entries[] = {
        {random, "Weder ein ACM-Strom noch eine Ogg-Vorbis-Datei."},
        {{}, "Der Eintrag ist leer."},
    };
    for (const auto &e : entries) {
        // Opened from bytes, so there is no path to hand to reasonText, and the empty case is
        // called an entry where the same emptiness in empty.acm is called a file.
        const sources::Opened entry = sources::open(base::makeBytes(e.bytes));
        ASSERT_FALSE(entry);
        EXPECT_EQ(localization::reasonText(entry.failure()).toStdString(), e.german);
    }
}

TEST_F(HostileFilesTest, AFileThatCannotBeWrittenIsExplainedInGerman) {
    // The folder "missing" is never made, so creating a file in it must fail, whatever the bytes
    // to be written.
    const std::string into = (dir.path() / "missing" / "x.acm").string();
    const base::Status written = playback::replaceFile(into, {});
    ASSERT_FALSE(written);
    // The whole sentence is compared, the system's reason included, so an untranslated part inside
    // a German frame would fail as well.
    EXPECT_EQ(localization::reasonText(written.failure()).toStdString(),
              "„" + into + "“ kann nicht angelegt werden: Datei oder Verzeichnis nicht gefunden.");
}

} // namespace
