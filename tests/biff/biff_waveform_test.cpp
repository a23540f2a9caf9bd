// The archive window's waveform view shows the selected entry's sound, its peaks measured on a
// worker as the selection changes: a request the selection has left is dropped before it is
// fetched, an entry that is no sound shows nothing, and the position shows on the view (and a
// click seeks) only while the renderer plays the entry it shows.
#include "tests/biff/biff_fixture.h"

#include "playback/peaks.h"
#include "tests/support/patience.h"
#include "tests/support/qt/held_requests.h"
#include "ui/acm_progress_slider.h"
#include "ui/biff_table_view.h"
#include "ui/waveform_view.h"

#include <QSignalSpy>
#include <QTest>

using namespace bifftest;

namespace {

class BIFFWaveform : public BIFFTest {
protected:
    void SetUp() override {
        BIFFTest::SetUp();
        path = game.addArchive("Sounds.bif", {{0, "ABC01", "First.", acmBytes(8000)},
                                              {1, "ABC02", "Second.", acmBytes(12000)},
                                              {2, "ABC03", "Not a sound."}});
        game.writeIndex();
    }

    static WaveformView *viewOf(TestBIFFDocument *doc) {
        return doc->window()->findChild<WaveformView *>(QStringLiteral("waveform"));
    }

    // Waits until the view shows all of a sound of that many frames, as the document's signals
    // tell it.
    static void waitUntilShown(TestBIFFDocument *doc, uint64_t frames) {
        QSignalSpy changed(doc, &ACMDocumentCommon::waveformChanged);
        WaveformView *view = viewOf(doc);
        for (;;) {
            flushEvents();
            view->repaint();
            const waveform::Layout layout = doc->waveformLayout();
            if (layout.frames == frames && layout.parts[0].peaks->finished() &&
                view->picture() == waveform::picture(layout, view->picture().size())
                                       .convertToFormat(view->picture().format()))
                return;
            ASSERT_TRUE(changed.wait(support::kPatienceMs)) << "not shown: " << frames;
        }
    }

    std::string path;
};

TEST_F(BIFFWaveform, FollowsTheSelectionAndDropsTheRequestItLeft) {
    support::HeldRequests held;
    TestBIFFDocument *doc = open(path);
    ASSERT_TRUE(doc);
    // Every layout the view was told of, by its frames. The worker's last news may still be on
    // its way when the peaks are finished, and arrive as the window closes after the test: the
    // connection goes with the list.
    std::vector<uint64_t> told;
    QObject listener;
    QObject::connect(doc, &ACMDocumentCommon::waveformChanged, &listener,
                     [&] { told.push_back(doc->waveformLayout().frames); });

    // The first entry, selected as the window opens, is taken up; the selection moves on before
    // it is fetched.
    EXPECT_EQ(held.waitForRequest(1), 0u);
    doc->table()->selectOnly(1);
    held.release();
    EXPECT_EQ(held.waitForRequest(2), 1u);
    held.release();
    waitUntilShown(doc, 12000);
    EXPECT_EQ(held.taken(), (std::vector<uint32_t>{0, 1}));
    EXPECT_EQ(std::count(told.begin(), told.end(), 8000u), 0) << "the dropped entry was shown";
    EXPECT_FALSE(doc->waveformIsPlayed());

    // An entry that is no sound shows nothing; the next one shows as before.
    told.clear();
    doc->table()->selectOnly(2);
    EXPECT_EQ(doc->waveformLayout().frames, 0u);
    EXPECT_EQ(held.waitForRequest(3), 2u);
    held.release();
    doc->table()->selectOnly(0);
    EXPECT_EQ(held.waitForRequest(4), 0u);
    held.release();
    waitUntilShown(doc, 8000);
    for (uint64_t frames : told) EXPECT_TRUE(frames == 0 || frames == 8000) << frames;
}

TEST_F(BIFFWaveform, ShowsThePositionAndSeeksWhileTheRendererPlaysTheEntryShown) {
    TestBIFFDocument *doc = openLoaded(path);
    ASSERT_TRUE(doc);
    waitUntilShown(doc, 8000);
    EXPECT_FALSE(doc->waveformIsPlayed());
    WaveformView *view = viewOf(doc);
    // Nothing plays it: a click seeks nothing.
    QTest::mouseClick(view, Qt::LeftButton, {}, QPoint(view->width() / 2, view->height() / 2));
    EXPECT_FALSE(doc->_renderer);

    pressKey(doc, Qt::Key_Return, "\r");
    ASSERT_TRUE(doc->_renderer);
    EXPECT_TRUE(doc->waveformIsPlayed());
    QTest::mouseClick(view, Qt::LeftButton, {}, QPoint(view->width() / 3, view->height() / 2));
    const uint64_t clicked = doc->_renderer->totalPCMPlayed();
    EXPECT_GT(clicked, 0u);
    EXPECT_TRUE(doc->_renderer->playing());
    auto *slider = doc->window()->findChild<ACMProgressSlider *>(QStringLiteral("progress"));
    doc->rewind();
    QTest::mouseClick(slider, Qt::LeftButton, {}, QPoint(view->width() / 3, slider->height() / 2));
    EXPECT_EQ(doc->_renderer->totalPCMPlayed(), clicked);

    // Another entry selected: its sound, on which the playing one's position does not show.
    doc->table()->selectOnly(1);
    EXPECT_FALSE(doc->waveformIsPlayed());
    waitUntilShown(doc, 12000);
    const uint64_t played = doc->_renderer->totalPCMPlayed();
    QTest::mouseClick(view, Qt::LeftButton, {}, QPoint(view->width() / 4, view->height() / 2));
    EXPECT_EQ(doc->_renderer->totalPCMPlayed(), played);
}

} // namespace
