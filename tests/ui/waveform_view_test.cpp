// The waveform view on its own: a click or drag seeks where a slider release at the same place
// does, the picture is drawn at the widget's size from the renderer's peaks and kept while
// nothing changes, and the played part follows the position or the mouse; a waveform that is
// not what plays is neither shaded nor clicked.

#include "tests/playback/playback_fixture.h"
#include "ui/acm_progress_slider.h"
#include "ui/waveform_view.h"

#include <QTest>

#include <gtest/gtest.h>

using namespace playtest;

namespace {

// A view and a progress slider of the same width, each seeking a renderer of its own over the
// same playlist as the document does (stop, gotoPct, start).
class WaveformViewTest : public ::testing::Test {
protected:
    void SetUp() override {
        const std::vector<std::string> files = {f.add("a", 4000, 1), f.add("b", 6000, 2)};
        viewed = std::move(ACMRenderer::initWithPlaylist(files)).value();
        slid = std::move(ACMRenderer::initWithPlaylist(files)).value();
        viewed->waitForSeekIndex();
        host.resize(320, 120);
        view.setParent(&host);
        slider.setParent(&host);
        view.setGeometry(10, 10, 301, 80);
        slider.setGeometry(10, 95, 301, 12);
        show();
        QObject::connect(&view, &WaveformView::positionChosen, [this](double fraction) {
            viewed->gotoPct(fraction);
            ++chosen;
        });
        QObject::connect(&slider, &ACMProgressSlider::positionChosen,
                         [this] { slid->gotoPct(slider.trackingValue()); });
    }
    // What the document tells the view.
    void show(bool played = true) {
        view.setWaveform(waveform::layoutOf(*viewed), played);
        view.setPosition(viewed->pct());
    }

    Harness h;
    Files f;
    std::unique_ptr<ACMRenderer> viewed, slid;
    QWidget host;
    WaveformView view;
    ACMProgressSlider slider;
    int chosen = 0;
};

TEST_F(WaveformViewTest, AClickOrDragSeeksWhereTheSliderReleaseAtTheSamePlaceDoes) {
    for (int x : {0, 1, 37, 150, 151, 299, 300}) {
        QTest::mouseClick(&view, Qt::LeftButton, {}, QPoint(x, 40));
        QTest::mouseClick(&slider, Qt::LeftButton, {}, QPoint(x, 6));
        EXPECT_EQ(viewed->totalPCMPlayed(), slid->totalPCMPlayed()) << x;
        EXPECT_EQ(viewed->currentACM(), slid->currentACM()) << x;
    }
    EXPECT_EQ(chosen, 7);
    EXPECT_EQ(viewed->totalPCMPlayed(), 10000u * 300 / 301);

    // A drag reports once, at the release, past the end as the end.
    QTest::mousePress(&view, Qt::LeftButton, {}, QPoint(20, 40));
    QTest::mouseMove(&view, QPoint(100, 40));
    ASSERT_TRUE(view.trackingValue());
    EXPECT_DOUBLE_EQ(*view.trackingValue(), 100.0 / 301);
    EXPECT_EQ(chosen, 7);
    QTest::mouseRelease(&view, Qt::LeftButton, {}, QPoint(400, 40));
    EXPECT_EQ(chosen, 8);
    EXPECT_FALSE(view.trackingValue());
    EXPECT_EQ(viewed->pct(), 1.0);

    // Not what plays: a click picks nothing.
    show(false);
    QTest::mouseClick(&view, Qt::LeftButton, {}, QPoint(50, 40));
    EXPECT_FALSE(view.trackingValue());
    EXPECT_EQ(chosen, 8);
}

TEST_F(WaveformViewTest, ThePictureIsTheRenderersAtTheViewsSizeAndIsKeptWhileNothingChanges) {
    host.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&host));
    view.repaint();
    const QImage first = view.picture();
    ASSERT_EQ(first.size(), QSize(301, 80) * view.devicePixelRatioF());
    EXPECT_EQ(first.devicePixelRatio(), view.devicePixelRatioF());
    const QImage expected = waveform::picture(waveform::layoutOf(*viewed), first.size());
    EXPECT_EQ(first.convertToFormat(QImage::Format_ARGB32_Premultiplied),
              expected.convertToFormat(QImage::Format_ARGB32_Premultiplied));

    // Progress shades over the same picture, drawn once.
    viewed->gotoPct(0.5);
    show();
    view.repaint();
    EXPECT_EQ(view.picture().cacheKey(), first.cacheKey());
    const QImage shown = view.grab().toImage();
    EXPECT_NE(shown.pixel(10, 1), shown.pixel(200, 1)) << "the played half is shaded";
    show(false);
    const QImage unplayed = view.grab().toImage();
    EXPECT_EQ(unplayed.pixel(10, 1), unplayed.pixel(200, 1)) << "nothing is shaded";
    EXPECT_EQ(view.picture().cacheKey(), first.cacheKey());

    // A loop point, and a new size, draw it again.
    viewed->setLoopIndex(1);
    show();
    view.repaint();
    EXPECT_NE(view.picture().cacheKey(), first.cacheKey());
    view.resize(200, 80);
    view.repaint();
    EXPECT_EQ(view.picture().size(), QSize(200, 80) * view.devicePixelRatioF());
}

} // namespace
