// Replace With… and Restore Original on a row: the row shows the replacement and plays it, the
// original comes back, and a failure is told with its reason, the game left as it was.
#include "tests/game/game_fixture.h"

#include "tests/support/qt/answering_dialogs.h"
#include "tests/support/temp_dir.h"
#include "ui/game_table_model.h"

#include <QAction>
#include <QMessageBox>

#include <filesystem>
#include <fstream>

using namespace gametest;

namespace {

// Every file below the folder with its bytes.
std::map<std::string, std::string> contents(const std::filesystem::path &folder) {
    std::map<std::string, std::string> files;
    for (const auto &entry : std::filesystem::recursive_directory_iterator(folder)) {
        std::string bytes;
        if (entry.is_regular_file()) {
            std::ifstream in(entry.path(), std::ios::binary);
            bytes.assign(std::istreambuf_iterator<char>(in), {});
        }
        // Folders are entered as well, with empty bytes, so comparing two of these maps also shows
        // a folder that was added or removed. The paths are relative to the given folder.
        files[entry.path().lexically_relative(folder).string()] = bytes;
    }
    return files;
}

} // namespace

// HELLO starts out in its archive with nothing over it, so replacing it has to add a file to the
// override folder and restoring it has to take that file away again. Each step builds on the one
// before, so their order matters.
TEST_F(GameTest, ARowIsReplacedByASoundFileAndRestored) {
    support::TempDir mine;
    const std::string file = writeLevelWAV((mine.path() / "mine.wav").string(), 12000);
    TestGameDocument *doc = openLoaded(game.root().string());
    ASSERT_TRUE(doc);
    doc->select("HELLO");
    typeInTable(doc, Qt::Key_Return);
    EXPECT_EQ(levelPlayed(), kLevels.at("HELLO"));
    EXPECT_TRUE(doc->item("replaceWith")->isEnabled());
    EXPECT_FALSE(doc->item("restoreOriginal")->isEnabled());

    support::AnsweringDialogs dialogs;
    // The answer is queued before the action is triggered, so that it is there when the open
    // dialog asks for a file.
    dialogs.openAnswers.push_back({true, {QString::fromStdString(file)}});
    doc->item("replaceWith")->trigger();
    flushEvents();
    ASSERT_EQ(dialogs.openRequests.size(), 1u);
    EXPECT_FALSE(dialogs.openRequests[0].folder);
    EXPECT_TRUE(messageBoxes().empty());
    EXPECT_TRUE(std::filesystem::exists(game.path("override/HELLO.wav")));
    // The 2 is HELLO's row in the fixture's table; a change to the fixture that moves the row has
    // to change this number in both tests.
    EXPECT_EQ(doc->cell(2, GameTableModel::Source), QStringLiteral("override (replaced)"));
    EXPECT_TRUE(doc->item("restoreOriginal")->isEnabled());
    EXPECT_FALSE(doc->_renderer) << "the old sound stopped";

    // The space bar now plays the replacement, encoded as the game expects it.
    typeInTable(doc, Qt::Key_Space);
    const std::optional<int> replaced = levelPlayed();
    ASSERT_TRUE(replaced);
    // The encoding loses some precision, so the level may be off by one percent: 11880 to 12120
    // passes. The optional is asserted first because it is dereferenced here.
    EXPECT_NEAR(*replaced, 12000, 120);

    doc->item("restoreOriginal")->trigger();
    flushEvents();
    EXPECT_TRUE(messageBoxes().empty());
    // With the override's file gone, the row's source is the archive again and the original level
    // is heard below.
    EXPECT_FALSE(std::filesystem::exists(game.path("override/HELLO.wav")));
    EXPECT_EQ(doc->cell(2, GameTableModel::Source), QStringLiteral("data/sounds.bif"));
    EXPECT_FALSE(doc->item("restoreOriginal")->isEnabled());
    typeInTable(doc, Qt::Key_Return);
    EXPECT_EQ(levelPlayed(), kLevels.at("HELLO"));
}

TEST_F(GameTest, AReplacementThatFailsIsToldAndLeavesTheGameAsItWas) {
    support::TempDir mine;
    const std::string notASound = mine.write("noise.wav", std::string("noise"));
    TestGameDocument *doc = openLoaded(game.root().string());
    ASSERT_TRUE(doc);
    doc->select("HELLO");
    // Taken before the replacement is tried, so that the comparison below finds a file left
    // behind, removed or changed anywhere in the game's folder.
    const auto before = contents(game.root());

    support::AnsweringDialogs dialogs;
    dialogs.openAnswers.push_back({true, {QString::fromStdString(notASound)}});
    doc->item("replaceWith")->trigger();
    flushEvents();
    // This has to be an ASSERT: front() on an empty list is undefined.
    ASSERT_EQ(messageBoxes().size(), 1u);
    QMessageBox *box = messageBoxes().front();
    EXPECT_EQ(box->text(), QStringLiteral("“HELLO” could not be replaced."));
    EXPECT_FALSE(box->informativeText().isEmpty());
    EXPECT_EQ(box->informativeText().indexOf(QStringLiteral("__")), -1);
    box->close();
    EXPECT_EQ(contents(game.root()), before);
    EXPECT_EQ(doc->cell(2, GameTableModel::Source), QStringLiteral("data/sounds.bif"));

    // A playlist cannot be replaced, and nothing replaced cannot be restored.
    doc->select("THEME");
    EXPECT_FALSE(doc->item("replaceWith")->isEnabled());
    EXPECT_FALSE(doc->item("restoreOriginal")->isEnabled());
}
