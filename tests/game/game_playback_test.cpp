// Playing a game's sounds: Return and the space bar play the selected row as the game reads it
// (an override before its archive), once its bytes arrive from a worker, the latest asked for
// alone; a playlist's row opens the playlist in its player window.
#include "tests/game/game_fixture.h"

#include "ui/acm_document.h"
#include "ui/document_controller.h"

#include <QFileInfo>

using namespace gametest;

TEST_F(GameTest, ReturnAndTheSpaceBarPlayTheSelectedSoundAsTheGameReadsIt) {
    TestGameDocument *doc = openLoaded(game.root().string());
    ASSERT_TRUE(doc);
    doc->select("HELLO");
    typeInTable(doc, Qt::Key_Return);
    ASSERT_TRUE(doc->_renderer);
    EXPECT_TRUE(doc->_renderer->playing());
    EXPECT_EQ(levelPlayed(), kLevels.at("HELLO"));
    EXPECT_EQ(doc->soundTitle(), QStringLiteral("HELLO"));
    EXPECT_EQ(doc->soundComment(), QStringLiteral("Hello there."));

    // Another row with the space bar: the override's BYE, not the archive's.
    doc->select("BYE");
    typeInTable(doc, Qt::Key_Space);
    ASSERT_TRUE(doc->_renderer);
    EXPECT_EQ(levelPlayed(), kLevels.at("BYE"));
    // The space bar again pauses it.
    typeInTable(doc, Qt::Key_Space);
    EXPECT_FALSE(doc->_renderer->playing());

    // A sound of the other archive, in a cd folder.
    doc->select("CAFE");
    typeInTable(doc, Qt::Key_Return);
    EXPECT_EQ(levelPlayed(), kLevels.at("CAFE"));
}

TEST_F(GameTest, ASoundPlaysWhenItArrivesAndOnlyTheLatestAskedFor) {
    TestGameDocument *doc = openLoaded(game.root().string());
    ASSERT_TRUE(doc);
    doc->holdFetches = true;
    doc->select("HELLO");
    typeInTable(doc, Qt::Key_Return);
    // The window goes on while the sound is on its way: it says it will play, and another is
    // asked for.
    ASSERT_EQ(doc->heldFetches(), 1u);
    EXPECT_FALSE(doc->_renderer);
    doc->select("CAFE");
    typeInTable(doc, Qt::Key_Return);
    ASSERT_EQ(doc->heldFetches(), 2u);

    doc->releaseFetch(0); // HELLO comes late: dropped
    EXPECT_FALSE(doc->_renderer);
    doc->releaseFetch(1);
    ASSERT_TRUE(doc->_renderer);
    EXPECT_TRUE(doc->_renderer->playing());
    EXPECT_EQ(doc->soundTitle(), QStringLiteral("CAFE"));
    EXPECT_EQ(levelPlayed(), kLevels.at("CAFE"));

    // The space bar while a sound is on its way: it does not come.
    doc->select("OUCH");
    typeInTable(doc, Qt::Key_Space);
    EXPECT_FALSE(doc->_renderer) << "what played stops for the sound asked for";
    typeInTable(doc, Qt::Key_Space);
    doc->releaseFetch(2);
    EXPECT_FALSE(doc->_renderer);

    // A sound that arrives after its window has closed reaches no one.
    doc->select("HELLO");
    typeInTable(doc, Qt::Key_Return);
    ASSERT_EQ(doc->heldFetches(), 4u);
    TestGameDocument::Fetched late = doc->takeFetch(3);
    ui::DocumentController::shared().closeAllDocuments();
    support::flushDeletions();
    late(base::Failure("too late"));
    flushEvents();
}

TEST_F(GameTest, APlaylistsRowOpensThePlaylistInItsPlayerWindow) {
    TestGameDocument *doc = openLoaded(game.root().string());
    ASSERT_TRUE(doc);
    doc->select("THEME");
    typeInTable(doc, Qt::Key_Return);
    EXPECT_FALSE(doc->_renderer) << "the game window plays no playlist itself";
    const std::vector<ui::Document *> &documents = ui::DocumentController::shared().documents();
    ASSERT_EQ(documents.size(), 2u);
    auto *player = dynamic_cast<ACMDocument *>(documents[1]);
    ASSERT_TRUE(player);
    EXPECT_TRUE(QFileInfo(player->filePath()) ==
                QFileInfo(QString::fromStdString(game.path("music/THEME.mus"))));
    ASSERT_TRUE(player->renderer());

    // The space bar on it again brings the same window to the front.
    typeInTable(doc, Qt::Key_Space);
    EXPECT_EQ(documents.size(), 2u);
}
