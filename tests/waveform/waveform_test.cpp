// The waveform picture: loud and silent stretches and each channel as they are, and a playlist's
// boundaries, loop point and ending at the columns their frame counts give, from the peaks a
// renderer's background pass records.

#include "tests/playback/playback_fixture.h"
#include "waveform/waveform.h"

#include <gtest/gtest.h>

using namespace playtest;

namespace {

// Opaque colours the tests tell apart.
waveform::Style testStyle() {
    waveform::Style s;
    s.background = QColor(255, 255, 255);
    s.wave = QColor(0, 0, 255);
    s.rms = QColor(0, 128, 255);
    s.mark = QColor(0, 255, 0);
    s.loop = QColor(255, 0, 0);
    s.ending = QColor(255, 0, 255);
    s.played = QColor(0, 0, 0);
    return s;
}

QImage pictureOf(ACMRenderer &r, QSize size, waveform::Style style = testStyle()) {
    r.waitForSeekIndex();
    return waveform::picture(waveform::layoutOf(r), size, style);
}

// Rows of column x, from top to bottom, that are not the background.
int drawn(const QImage &image, int x, int top, int bottom) {
    int n = 0;
    for (int y = top; y < bottom; ++y) n += image.pixel(x, y) != qRgb(255, 255, 255);
    return n;
}

// Loud on the left for the first half (a sawtooth between -20000 and 19200), silent after; the
// right channel a tenth of the left throughout.
Clip halves(uint64_t frames) {
    Clip clip{std::vector<int16_t>(frames * 2), 2};
    for (uint64_t f = 0; f < frames; ++f) {
        const auto saw = static_cast<int16_t>(int(f % 50) * 800 - 20000);
        clip.samples[2 * f] = f < frames / 2 ? saw : 0;
        clip.samples[2 * f + 1] = static_cast<int16_t>(f < frames / 2 ? saw / 10 : 0);
    }
    return clip;
}

TEST(Waveform, LoudAndSilentHalvesAndEachChannelShowAsTheyAre) {
    Files f;
    auto r = ACMRenderer::initWithPlaylist({f.add("halves", halves(40000))});
    ASSERT_TRUE(r);
    const QImage image = pictureOf(*r, QSize(200, 101));
    // Two rows of 50 pixels: each full-scale sample reaches 25 pixels from the row's middle.
    for (int x = 0; x < 200; ++x) {
        const int left = drawn(image, x, 0, 50), right = drawn(image, x, 50, 101);
        if (x < 99) {
            EXPECT_GE(left, 2 * 24 * 20000 / 32768) << x;
            EXPECT_LE(right, 2 * 25 * 2000 / 32768 + 2) << x;
            EXPECT_GE(right, 2) << x;
        } else if (x > 100) {
            EXPECT_EQ(left, 1) << x << ": silence is the middle line";
            EXPECT_EQ(right, 1) << x;
        }
    }
    // The RMS band lies within the extremes, narrower: a sawtooth's RMS is 1/sqrt(3) of its peak.
    int rmsRows = 0;
    for (int y = 0; y < 50; ++y) rmsRows += image.pixel(10, y) == qRgb(0, 128, 255);
    EXPECT_NEAR(rmsRows, 2 * 24.5 * 20000 / 32768 / std::sqrt(3.0), 2);

    waveform::Style mixed = testStyle();
    mixed.channels = waveform::Channels::Mixed;
    const QImage one = pictureOf(*r, QSize(200, 101), mixed);
    EXPECT_GE(drawn(one, 10, 0, 101), 2 * 49 * 20000 / 32768);
    EXPECT_EQ(drawn(one, 150, 0, 101), 1);
}

// Entries of 1000, 3000 and 2000 frames, loop entry 1, endings of 500 and 1000 frames after the
// first and the last, drawn 700 pixels wide.
class PlaylistPicture : public ::testing::Test {
protected:
    void SetUp() override {
        r = std::move(ACMRenderer::initWithPlaylist(
                          {f.add("a", 1000, 1), f.add("b", 3000, 2), f.add("c", 2000, 3)},
                          std::vector<std::string>{f.add("ae", 500, 4), f.missing("none"),
                                                   f.add("ce", 1000, 5)}))
                .value();
        r->setLoopIndex(1);
    }
    // The columns of the given colour in the middle row.
    std::vector<int> columns(const QImage &image, QRgb colour) const {
        std::vector<int> at;
        for (int x = 0; x < image.width(); ++x)
            if (image.pixel(x, image.height() / 2) == colour) at.push_back(x);
        return at;
    }
    Files f;
    std::unique_ptr<ACMRenderer> r;
};

TEST_F(PlaylistPicture, BoundariesLoopPointAndTheFinalEndingFallWhereTheirFramesGive) {
    r->setDoesLoop(false); // the final ending is to follow the last entry
    const QImage image = pictureOf(*r, QSize(700, 40));
    // Of 7000 frames: entry 1 starts at 1000 (the loop point), entry 2 at 4000, the ending at
    // 6000, each with its line over its first column.
    EXPECT_EQ(waveform::columnOf(1000, 7000, 700), 100);
    EXPECT_EQ(columns(image, qRgb(255, 0, 0)), std::vector<int>{100});
    EXPECT_EQ(columns(image, qRgb(0, 255, 0)), (std::vector<int>{400, 600}));
    const std::vector<int> ending = columns(image, qRgb(255, 0, 255));
    ASSERT_FALSE(ending.empty());
    EXPECT_EQ(ending.front(), 601);
    EXPECT_EQ(ending.back(), 699);
    EXPECT_EQ(ending.size(), 99u);
}

TEST_F(PlaylistPicture, AChosenEndingFollowsItsEntryAndTheRestMovesOn) {
    r->setDoesLoop(true);
    EXPECT_TRUE(columns(pictureOf(*r, QSize(600, 40)), qRgb(255, 0, 255)).empty())
        << "no ending is chosen";
    r->doEpilogue(true); // entry 0's ending, 500 frames, follows it: 6500 frames in all
    const QImage image = pictureOf(*r, QSize(650, 40));
    const std::vector<int> ending = columns(image, qRgb(255, 0, 255));
    ASSERT_EQ(ending.size(), 49u);
    EXPECT_EQ(ending.front(), 101);
    // Entry 1 (the loop point) starts after it, at 1500 frames; entry 2 at 4500.
    EXPECT_EQ(columns(image, qRgb(255, 0, 0)), std::vector<int>{150});
    EXPECT_EQ(columns(image, qRgb(0, 255, 0)), (std::vector<int>{100, 450}));

    // The played part: what the renderer counts as played, in the same frames.
    r->gotoPct(0.5);
    const waveform::Layout layout = waveform::layoutOf(*r);
    QImage shaded = waveform::picture(layout, QSize(650, 40), testStyle());
    waveform::shadePlayed(shaded, layout, testStyle());
    const int played = waveform::columnOf(layout.played, layout.frames, 650);
    EXPECT_GT(played, 0);
    EXPECT_EQ(shaded.pixel(played - 1, 0), qRgb(0, 0, 0));
    EXPECT_NE(shaded.pixel(played, 0), qRgb(0, 0, 0));
}

// Until the pass is through, what is known so far; a copy, which starts no pass, draws nothing.
TEST(Waveform, WhatIsNotInStaysBlank) {
    Files f;
    auto r = ACMRenderer::initWithPlaylist({f.add("a", 30000, 1)});
    ASSERT_TRUE(r);
    waveform::Layout layout = waveform::layoutOf(*r);
    ASSERT_EQ(layout.frames, 30000u);
    r->waitForSeekIndex();
    const QImage image = waveform::picture(layout, QSize(100, 20), testStyle());
    for (int x = 0; x < 100; ++x) EXPECT_GT(drawn(image, x, 0, 20), 0) << x;

    auto copy = r->copy();
    ASSERT_TRUE(copy);
    EXPECT_EQ(waveform::layoutOf(*copy.value()).frames, 0u);
    const QImage none =
        waveform::picture(waveform::layoutOf(*copy.value()), QSize(100, 20), testStyle());
    for (int x = 0; x < 100; ++x) EXPECT_EQ(drawn(none, x, 0, 20), 0) << x;
}

} // namespace
