// The waveform view on a screen of twice the pixel density: it draws its picture at the screen's
// pixels, and what it shows is that picture pixel for pixel, not one of half the size stretched.

#include "tests/playback/playback_fixture.h"
#include "ui/waveform_view.h"

#include <QTest>

#include <gtest/gtest.h>

using namespace playtest;

namespace {

// Loudness that changes every 50 frames, so that neighbouring pixel columns differ.
Clip steps(uint64_t frames) {
    Clip clip{std::vector<int16_t>(frames * 2), 2};
    for (uint64_t f = 0; f < frames; ++f) {
        const auto level = static_cast<int16_t>(500 + (f / 50 * 7919) % 30000);
        clip.samples[2 * f] = f % 2 ? level : static_cast<int16_t>(-level);
        clip.samples[2 * f + 1] = static_cast<int16_t>(clip.samples[2 * f] / 3);
    }
    return clip;
}

TEST(WaveformViewAtTwiceTheDensity, ShowsItsPictureAtTheScreensPixels) {
    Files f;
    auto made = ACMRenderer::initWithPlaylist({f.add("steps", steps(60200))});
    ASSERT_TRUE(made);
    const std::unique_ptr<ACMRenderer> renderer = std::move(made).value();
    renderer->waitForSeekIndex();

    QWidget host;
    host.resize(320, 100);
    WaveformView view(&host);
    view.setGeometry(10, 10, 301, 80);
    host.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&host));
    ASSERT_EQ(view.devicePixelRatioF(), 2.0);
    const waveform::Layout layout = waveform::layoutOf(*renderer);
    view.setWaveform(layout, false);
    view.repaint();

    const QImage &picture = view.picture();
    ASSERT_EQ(picture.size(), QSize(602, 160));
    EXPECT_EQ(picture.devicePixelRatio(), 2.0);
    EXPECT_EQ(picture, waveform::picture(layout, QSize(602, 160)));
    const QImage shown = view.grab().toImage().convertToFormat(picture.format());
    ASSERT_EQ(shown.size(), QSize(602, 160));
    EXPECT_EQ(shown, picture);

    // Detail a picture of 301 columns would not have: neighbouring columns differ.
    int differing = 0;
    for (int x = 0; x + 1 < picture.width(); x += 2)
        for (int y = 0; y < picture.height(); ++y)
            if (picture.pixel(x, y) != picture.pixel(x + 1, y)) {
                ++differing;
                break;
            }
    EXPECT_GT(differing, picture.width() / 4);
}

} // namespace
