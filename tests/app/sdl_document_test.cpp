// Documents whose renderers play on SDL's dummy driver: the audio thread's reports reach the
// window through the application's notification timer while the window drives the renderer.
#include "tests/app/app_fixture.h"
#include "tests/support/patience.h"

#include "ui/acm_progress_slider.h"

#include <QPointer>
#include <QTest>

namespace apptest {
namespace {

ACMProgressSlider *progressOf(ACMDocument *doc) {
    return doc->window()->findChild<ACMProgressSlider *>(QStringLiteral("progress"));
}

// Runs the event loop until done() holds; false when it did not within the patience.
template <class Done> bool eventually(Done done) {
    return QTest::qWaitFor(done, support::kPatienceMs);
}

using SDLDocumentTest = AppTest;

TEST_F(SDLDocumentTest, APlaylistPlaysToItsEndingAndRewinds) {
    setDefaults({{"defaultLoop", 0}});
    const std::string mus = writeMUS(dir, "SONG", {{"A", 4000}, {"B", 4000, 2000}});
    ACMDocument *doc = open(mus);
    ASSERT_TRUE(doc);
    doc->startStop();
    ASSERT_TRUE(doc->playing());
    ASSERT_TRUE(eventually([&] { return progressOf(doc)->doubleValue() > 0.0; }))
        << "the slider follows the audio thread";
    ASSERT_TRUE(eventually([&] { return !doc->playing(); }));
    EXPECT_EQ(doc->renderer()->pct(), 0.0);
    EXPECT_EQ(doc->renderer()->epilogueState(), EpilogueAtEnd);
    EXPECT_EQ(doc->renderer()->totalEpiloguePCMPlayed(), 0u);
}

TEST_F(SDLDocumentTest, PausingSeekingAndClosingWhilePlaying) {
    // Ten seconds: play moves on by at most a few buffers while the test looks.
    ACMDocument *doc = open(writeACM(dir, "a.acm", 220500));
    ASSERT_TRUE(doc);
    ACMProgressSlider *progress = progressOf(doc);
    doc->startStop();
    ASSERT_TRUE(doc->playing());
    for (double at : {0.25, 0.75, 0.0, 0.5}) {
        const double from = doc->renderer()->pct();
        ASSERT_TRUE(eventually([&] { return doc->renderer()->pct() > from; }));
        doc->startStop();
        EXPECT_FALSE(doc->playing());
        doc->startStop();
        ASSERT_TRUE(doc->playing());
        progress->cell().setTrackingValue(at);
        const double before = doc->renderer()->pct();
        doc->setProgress(progress->trackingValue()); // as releasing the slider does: it plays on
        EXPECT_TRUE(doc->playing());
        const double landed = doc->renderer()->pct();
        if (at < before)
            EXPECT_LT(landed, before);
        else
            EXPECT_GT(landed, at - 0.01); // the seek lands on a block's start
    }

    // Reports still queued when the window goes reach nothing.
    ASSERT_TRUE(eventually([&] { return progress->doubleValue() > 0.5; }))
        << "the slider follows the audio thread";
    QPointer<ACMDocument> alive(doc);
    doc->close();
    ASSERT_TRUE(eventually([&] { return !alive; }));
    flushEvents();
}

} // namespace
} // namespace apptest
