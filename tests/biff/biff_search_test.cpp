// The search field, the table's cells and the size texts.
#include "tests/biff/biff_fixture.h"

#include "browse/size_text.h"
#include "browse/text_search.h"
#include "tests/support/patience.h"
#include "ui/biff_table_model.h"
#include "ui/biff_table_view.h"

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSignalSpy>
#include <QTest>

#include <QChar>
#include <QList>

#include <random>

using namespace bifftest;

namespace {

// The search form computed the plain way, over the whole text at once.
QString wholeTextKey(const QString &text) {
    QString key;
    // The loop takes code points, not UTF-16 units, so a character outside the basic plane is
    // looked up by its one category and appended whole.
    for (uint point : text.normalized(QString::NormalizationForm_D).toCaseFolded().toUcs4()) {
        const QChar::Category category = QChar::category(point);
        // Enclosing marks go with the other two kinds: in the sample A, ring, U+20DD only the
        // folded a remains.
        if (category != QChar::Mark_NonSpacing && category != QChar::Mark_SpacingCombining &&
            category != QChar::Mark_Enclosing)
            key += QString::fromUcs4(reinterpret_cast<const char32_t *>(&point), 1);
    }
    return key;
}

} // namespace

// browse::searchKey must give the same key as the plain computation above, first on chosen samples
// and then on random strings.
TEST(SearchKey, FoldsCharacterByCharacterAsTheWholeTextWouldFold) {
    // The samples differ in what folding does to them: composed and combining accents, sigma in
    // its final form, Hangul that decomposes, title-case digraphs, a ligature and ß that grow when
    // folded, characters stored as surrogate pairs, and the empty string.
    const char *const tricky[] = {"Crème Brûlée",
                                  "ÉLAN élan",
                                  "e\xcc\x81lan",
                                  "İstanbul",
                                  "ΐ Σίσυφος",
                                  "한국어 텍스트",
                                  "ǅ ǈ ǋ",
                                  "ﬃ Straße",
                                  "\xf0\x9d\x90\x80 \xf0\x9f\x98\x80",
                                  "A\xcc\x8a\xe2\x83\x9d",
                                  "",
                                  "plain ASCII"};
    for (const char *text : tricky) {
        const QString q = QString::fromUtf8(text);
        EXPECT_EQ(browse::searchKey(q), wholeTextKey(q)) << text;
    }
    // A fixed answer besides the comparison, so a mistake made alike by both computations would
    // still show.
    EXPECT_EQ(browse::searchKey(QString::fromUtf8("Crème Brûlée")), "creme brulee");
    // The one syllable decomposes into three letters, none of them a mark, so a key can be longer
    // than its text and positions in the two do not correspond.
    EXPECT_EQ(browse::searchKey(QString::fromUtf8("한")).size(), 3)
        << "a syllable grows to its jamo";

    // The seed is fixed, so each run sees the same 2000 strings and the n in a failure message is
    // enough to find the string again.
    std::mt19937 random(3);
    for (int n = 0; n < 2000; ++n) {
        std::u32string points;
        for (int i = 1 + random() % 12; i > 0; --i) {
            // About a quarter of the characters are printable ASCII, 0x20 to 0x7e; the rest come
            // from the first two planes, below 0x20000.
            char32_t c = random() % 4 == 0 ? 0x20 + random() % 0x5f : random() % 0x20000;
            // A lone surrogate is no character and has no well-formed UTF-16, so that range is
            // replaced by x.
            points.push_back(c >= 0xd800 && c < 0xe000 ? U'x' : c);
        }
        const QString q = QString::fromUcs4(points.data(), static_cast<qsizetype>(points.size()));
        ASSERT_EQ(browse::searchKey(q), wholeTextKey(q)) << n;
    }
}

// The archive behind these tests has six entries whose position, file index, name and text can be
// told apart: the fifth has index 17 and neither name nor text, the sixth has index 5 and no text.
class BIFFSearch : public BIFFTest {
protected:
    void SetUp() override {
        BIFFTest::SetUp();
        path = game.addArchive("Sounds.bif", {
                                                 {0, "ABC01", "Nothing to see"},
                                                 {1, "XYZ02", "An Abc is here"},
                                                 {2, "Élan1", "Spirit"},
                                                 {3, "NAME4", "Crème brûlée"},
                                                 {17, std::nullopt, std::nullopt},
                                                 {5, "QUIET", std::nullopt},
                                             });
        game.writeIndex();
    }

    static QLineEdit *searchOf(TestBIFFDocument *doc) { return doc->search(); }
    static QString textOf(TestBIFFDocument *doc) { return doc->text()->toPlainText(); }

    std::string path;
};

TEST_F(BIFFSearch, MatchesNamesAndTextsIgnoringCaseAndDiacritics) {
    TestBIFFDocument *doc = openLoaded(path);
    ASSERT_TRUE(doc);
    struct Case {
        const char *query;
        QStringList names;
    };
    // abc finds ABC01 by its name and XYZ02 by its text, "An Abc is here"; the accented queries
    // find the same entries as their plain forms.
    const Case cases[] = {
        {"abc", texts({"ABC01", "XYZ02"})},
        {"ABC", texts({"ABC01", "XYZ02"})},
        {"aBc01", texts({"ABC01"})},
        {"elan", texts({"Élan1"})},
        {"ÉLAN", texts({"Élan1"})},
        {"e\xcc\x81lan", texts({"Élan1"})}, // e and a combining acute accent
        {"BRÛLÉE", texts({"NAME4"})},
        {"creme brulee", texts({"NAME4"})},
        {"quiet", texts({"QUIET"})},
        {"17", {}}, // only names and texts are searched; the unnamed entry never matches
        {"zzz", {}},
    };
    // One document serves the whole table, so a query also has to bring back rows the one before
    // had hidden: elan shows Élan1, which aBc01 had filtered out.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.query);
        searchOf(doc)->setText(QString::fromUtf8(c.query));
        EXPECT_EQ(doc->column(BIFFTableModel::Name), c.names);
    }
}

TEST_F(BIFFSearch, NoMatchEmptiesTheTableAtOnceAndClearingShowsEveryEntryAgain) {
    TestBIFFDocument *doc = openLoaded(path);
    ASSERT_TRUE(doc);
    // The keys arrive one by one. After the first z, XYZ02 still matches; the second z leaves
    // nothing. The row count is read without waiting, so filtering has to happen within the key
    // event.
    QTest::keyClicks(searchOf(doc), "zz");
    EXPECT_EQ(doc->rows(), 0) << "as the user types";

    searchOf(doc)->setText("xyz");
    // The number stays the entry's position in the archive, counted from 1, and is not counted
    // anew for the filtered rows: row 0 reads 2.
    EXPECT_EQ(doc->column(BIFFTableModel::Number), texts({"2"}));
    EXPECT_EQ(doc->column(BIFFTableModel::Index), texts({"1"}));
    // selectOnly takes a row of the table as it is filtered now, so row 0 is XYZ02 here.
    doc->table()->selectOnly(0);
    EXPECT_EQ(textOf(doc), "An Abc is here") << "the selected row shows its entry";

    searchOf(doc)->clear();
    EXPECT_EQ(doc->column(BIFFTableModel::Number), texts({"1", "2", "3", "4", "5", "6"}));
    EXPECT_EQ(doc->column(BIFFTableModel::Index), texts({"0", "1", "2", "3", "17", "5"}));
    EXPECT_EQ(doc->column(BIFFTableModel::Name),
              texts({"ABC01", "XYZ02", "Élan1", "NAME4", "", "QUIET"}));
    EXPECT_EQ(doc->column(BIFFTableModel::Text),
              texts({"Nothing to see", "An Abc is here", "Spirit", "Crème brûlée", "", ""}));
    // The same entry was row 0 under the filter and is row 1 in the full table, so the selection
    // has to be moved with it.
    EXPECT_EQ(doc->table()->selectedRow(), 1) << "XYZ02 stays selected";
}

// The selection belongs to the entry: a search keeps it while the entry passes, and clears it,
// with its text, when the entry does not.
TEST_F(BIFFSearch, TheSelectionFollowsTheEntry) {
    TestBIFFDocument *doc = openLoaded(path);
    ASSERT_TRUE(doc);
    doc->table()->selectOnly(2); // Élan1
    ASSERT_EQ(textOf(doc), "Spirit");

    struct Step {
        const char *query;
        int row; // where Élan1 is selected; -1: nothing is
        const char *text;
        const char *exportName;
    };
    // The steps run in this order on one document, each starting from the selection the step
    // before left, so they cannot be reordered without changing what they expect.
    const Step steps[] = {
        {"l", 0, "Spirit", "Sounds-Élan1.aiff"},   // ABC01 and XYZ02 do not match l
        {"la", 0, "Spirit", "Sounds-Élan1.aiff"},  // Élan1 is the first row now
        {"lan", 0, "Spirit", "Sounds-Élan1.aiff"}, //
        {"abc", -1, "", "Sounds.aiff"},            // gone, and so is its text
        {"", -1, "", "Sounds.aiff"},               // back, but no longer selected
    };
    for (const Step &step : steps) {
        SCOPED_TRACE(step.query);
        searchOf(doc)->setText(QString::fromUtf8(step.query));
        EXPECT_EQ(doc->table()->selectedRow(), step.row);
        EXPECT_EQ(doc->table()->selectedRowCount(), step.row < 0 ? 0 : 1);
        EXPECT_EQ(textOf(doc), QString::fromUtf8(step.text));
        // The export name carries the selected entry's name and falls back to the archive's alone
        // when nothing is selected.
        EXPECT_EQ(doc->AIFFFilename(), QString::fromUtf8(step.exportName));
        EXPECT_EQ(doc->exportItem()->isEnabled(), step.row >= 0);
    }

    // Several selected entries: those that pass stay selected, the current one current.
    doc->table()->selectOnly(1); // XYZ02
    // The selection model's select adds the row without moving the current index, so NAME4 is
    // selected too while XYZ02 stays current.
    doc->table()->selectionModel()->select(doc->table()->model()->index(3, 0),
                                           QItemSelectionModel::Select |
                                               QItemSelectionModel::Rows); // NAME4
    // The unnamed entry is the one that drops out. It lies below both selected rows, so XYZ02
    // keeps row 1.
    searchOf(doc)->setText("e");
    EXPECT_EQ(doc->column(BIFFTableModel::Name),
              texts({"ABC01", "XYZ02", "Élan1", "NAME4", "QUIET"}));
    EXPECT_EQ(doc->table()->selectedRowCount(), 2);
    EXPECT_EQ(doc->table()->selectedRow(), 1);
    // XYZ02, the current entry, fails this query; NAME4 is the selected entry left, so it becomes
    // current, at row 0.
    searchOf(doc)->setText("brul");
    EXPECT_EQ(doc->table()->selectedRowCount(), 1);
    EXPECT_EQ(doc->table()->selectedRow(), 0);
    // The answer is the entry's own number, 3, and not its row in the filtered table, 0. Mixing
    // the two would play or export ABC01.
    EXPECT_EQ(doc->_selectedEntry(), 3) << "NAME4 is what a play or an export takes";
}

// Only the rows whose entry changes are drawn again: rows that keep their entry are not told,
// rows past the new end are removed.
TEST_F(BIFFSearch, ASearchTellsTheViewOnlyTheRowsThatChanged) {
    TestBIFFDocument *doc = openLoaded(path);
    ASSERT_TRUE(doc);
    const BIFFTableModel *model = doc->model();
    // The spies are attached once loading is over, so they count signals of the searches alone.
    QSignalSpy changed(model, &QAbstractItemModel::dataChanged);
    QSignalSpy removed(model, &QAbstractItemModel::rowsRemoved);
    QSignalSpy reset(model, &QAbstractItemModel::modelReset);
    struct Step {
        const char *query;
        QStringList names;
        int firstChanged, lastChanged; // -1: none
        int firstRemoved, lastRemoved; // -1: none
    };
    // Traced: e drops the unnamed entry, so row 4 turns from it into QUIET and row 5 goes. i drops
    // NAME4, so row 3 becomes QUIET and row 4 goes. ie leaves QUIET alone in row 0, removing 1 to
    // 3. iet passes the same row, so nothing is told.
    const Step steps[] = {
        {"e", texts({"ABC01", "XYZ02", "Élan1", "NAME4", "QUIET"}), 4, 4, 5, 5},
        {"i", texts({"ABC01", "XYZ02", "Élan1", "QUIET"}), 3, 3, 4, 4},
        {"ie", texts({"QUIET"}), 0, 0, 1, 3},
        {"iet", texts({"QUIET"}), -1, -1, -1, -1},
    };
    for (const Step &step : steps) {
        SCOPED_TRACE(step.query);
        changed.clear();
        removed.clear();
        searchOf(doc)->setText(QString::fromUtf8(step.query));
        EXPECT_EQ(doc->column(BIFFTableModel::Name), step.names);
        // An assertion that stops the test, because the signal's arguments are read from the first
        // record below.
        ASSERT_EQ(changed.count(), step.firstChanged < 0 ? 0 : 1);
        if (step.firstChanged >= 0) {
            EXPECT_EQ(changed[0][0].value<QModelIndex>().row(), step.firstChanged);
            EXPECT_EQ(changed[0][1].value<QModelIndex>().row(), step.lastChanged);
        }
        ASSERT_EQ(removed.count(), step.firstRemoved < 0 ? 0 : 1);
        if (step.firstRemoved >= 0) {
            // rowsRemoved carries the parent first, so the first and last row are arguments 1 and
            // 2.
            EXPECT_EQ(removed[0][1].toInt(), step.firstRemoved);
            EXPECT_EQ(removed[0][2].toInt(), step.lastRemoved);
        }
    }
    // This spy is not cleared between steps, so it covers the whole sequence. A reset would make
    // the view forget its selection.
    EXPECT_EQ(reset.count(), 0);
}

TEST_F(BIFFSearch, ASearchTypedWhileLoadingCatchesNamesAndTextsThatArriveLater) {
    // The loader is held before the document is opened, so loading stops at each step until the
    // test releases it.
    HeldLoader loader;
    TestBIFFDocument *doc = open(path);
    ASSERT_TRUE(doc);
    QTest::keyClicks(searchOf(doc), "abc");
    EXPECT_EQ(doc->rows(), 0);

    loader.release(HeldLoader::Step::Index);
    waitForReport(doc, 0.5);
    EXPECT_EQ(doc->column(BIFFTableModel::Name), texts({"ABC01"}))
        << "by name at the loader's report; the texts are not there yet";

    // XYZ02 matches through its text alone, so it can join only now, and it must do so without the
    // field being touched again.
    loader.release(HeldLoader::Step::Strings);
    waitForLoader(doc);
    EXPECT_EQ(doc->column(BIFFTableModel::Name), texts({"ABC01", "XYZ02"}));
    EXPECT_EQ(doc->column(BIFFTableModel::Number), texts({"1", "2"}));
}

// The columns `biff list` shows too, titled in the user's language.
TEST_F(BIFFSearch, TheTableShowsPositionIndexSizeBytesNameAndText) {
    TestBIFFDocument *doc = openLoaded(path);
    ASSERT_TRUE(doc);
    const BIFFTableModel *model = doc->model();
    QStringList titles;
    // The titles are gathered by column number, so this also fixes the order of the columns.
    for (int column = 0; column < model->columnCount(); ++column)
        titles << model->headerData(column, Qt::Horizontal).toString();
    EXPECT_EQ(titles, texts({"#", "Index", "Size", "Bytes", "Name", "Text"}));
    const QStringList row = {
        doc->cell(1, BIFFTableModel::Number), doc->cell(1, BIFFTableModel::Index),
        doc->cell(1, BIFFTableModel::Size),   doc->cell(1, BIFFTableModel::Bytes),
        doc->cell(1, BIFFTableModel::Name),   doc->cell(1, BIFFTableModel::Text)};
    EXPECT_EQ(row, texts({"2", "1", "1 B", "1", "XYZ02", "An Abc is here"}));
}

TEST_F(BIFFSearch, SizesInDecimalUnitsWithThreeDigitsAtMost) {
    // Exact halves go to the even digit: 1250 gives 1.2 and 1350 gives 1.4, 12500 gives 12 and
    // 13500 gives 14, while 1051, just past a half, gives 1.1. Rounding can also change the form:
    // 9950 becomes 10 without a decimal, and 999500 reaches 1000 kB and so becomes 1.0 MB.
    const std::pair<uint32_t, const char *> sizes[] = {
        {0, "0 B"},         {999, "999 B"},         {1000, "1.0 kB"},    {1250, "1.2 kB"},
        {1350, "1.4 kB"},   {1950, "2.0 kB"},       {9950, "10 kB"},     {12500, "12 kB"},
        {13500, "14 kB"},   {999500, "1.0 MB"},     {1250001, "1.3 MB"}, {1000000, "1.0 MB"},
        {999499, "999 kB"}, {10500, "10 kB"},       {11500, "12 kB"},    {1050, "1.0 kB"},
        {1051, "1.1 kB"},   {4294967295, "4.3 GB"},
    };
    TestGame g;
    std::vector<Sound> sounds;
    // i is file index and table row at once, so the loop below can look each size up by the same
    // number. The last size is left out of both loops.
    for (uint32_t i = 0; i < std::size(sizes) - 1; ++i)
        sounds.push_back(
            {i, std::nullopt, std::nullopt, std::vector<uint8_t>(sizes[i].first, 'x')});
    TestBIFFDocument *doc = openLoaded(g.addArchive("Sizes.bif", sounds));
    ASSERT_TRUE(doc);
    for (uint32_t i = 0; i < std::size(sizes) - 1; ++i) {
        EXPECT_EQ(doc->cell(static_cast<int>(i), BIFFTableModel::Size), sizes[i].second)
            << sizes[i].first;
        EXPECT_EQ(doc->cell(static_cast<int>(i), BIFFTableModel::Bytes),
                  QString::number(sizes[i].first));
    }
    // Too large for an archive written here; the text itself carries on to G.
    EXPECT_EQ(browse::sizeText(sizes[std::size(sizes) - 1].first), "4.3 GB");
}
