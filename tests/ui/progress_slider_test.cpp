#include "tests/support/patience.h"
#include "ui/acm_progress_slider.h"

#include <QImage>
#include <QLineEdit>
#include <QTest>

#include <gtest/gtest.h>

#include <cmath>

namespace {

// Counts the redraws the cell asks for.
class CountingSlider : public ACMProgressSlider {
public:
    void scheduleRepaint() override {
        ++redisplays;
        ACMProgressSlider::scheduleRepaint();
    }
    int redisplays = 0;
};

// 212 x 12: the knob square is 12 wide, so knobX = 200 * value lands on whole pixels.
class ProgressSliderTest : public ::testing::Test {
protected:
    void SetUp() override {
        host.resize(300, 60);
        slider.setParent(&host);
        field.setParent(&host);
        slider.setGeometry(10, 10, 212, 12);
        field.setGeometry(10, 30, 200, 24);
        QObject::connect(&slider, &ACMProgressSlider::positionChosen, [this] {
            ++actions;
            actionTracking = slider.trackingValue();
            actionValue = slider.doubleValue();
        });
    }

    QImage draw() {
        QImage image(slider.size(), QImage::Format_ARGB32);
        image.fill(Qt::white);
        slider.render(&image, {}, {}, QWidget::DrawChildren); // no window background
        return image;
    }

    // Gray level of a pixel drawn in black over white (255 = untouched).
    static int gray(const QImage &image, int x, int y) { return qRed(image.pixel(x, y)); }

    QWidget host;
    CountingSlider slider;
    QLineEdit field;
    int actions = 0;
    double actionTracking = -1, actionValue = -1;
};

TEST_F(ProgressSliderTest, SettersClampAndRedrawOnlyOnChange) {
    struct Case {
        double set, stored;
        int redisplays; // after this step, counted from the start
    };
    const Case cases[] = {{0.0, 0.0, 0},  {0.5, 0.5, 1}, {0.5, 0.5, 1}, {-0.2, 0.0, 2},
                          {-3.0, 0.0, 2}, {1.7, 1.0, 3}, {1.2, 1.0, 3}, {std::nan(""), 0.0, 4}};
    for (const Case &c : cases) {
        slider.setDoubleValue(c.set);
        EXPECT_EQ(slider.doubleValue(), c.stored) << "set " << c.set;
        EXPECT_EQ(slider.redisplays, c.redisplays) << "set " << c.set;
    }

    slider.redisplays = 0;
    slider.setLoopPct(1.5); // not clamped
    slider.setLoopPct(1.5);
    EXPECT_EQ(slider.cell().loopPct(), 1.5);
    slider.setEpilogueStartPct(0.2, 0.4);
    slider.setEpilogueStartPct(0.2, 0.4);
    slider.setEpilogueStartPct(0.2, 0.5);
    EXPECT_EQ(slider.cell().epilogueEndPct(), 0.5);
    EXPECT_EQ(slider.redisplays, 3);
    // The tracking value redraws only while tracking.
    slider.cell().setTrackingValue(0.3);
    EXPECT_EQ(slider.trackingValue(), 0.3);
    EXPECT_EQ(slider.redisplays, 3);
}

TEST_F(ProgressSliderTest, OneActionAtReleaseWithTheClampedReleasePosition) {
    host.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&host, support::kPatienceMs));
    field.setFocus();

    // Click without moving: the clicked fraction of the full width.
    QTest::mouseClick(&slider, Qt::LeftButton, {}, QPoint(53, 5));
    EXPECT_EQ(actions, 1);
    EXPECT_DOUBLE_EQ(actionTracking, 53.0 / 212);
    EXPECT_DOUBLE_EQ(actionValue, 53.0 / 212);

    // Drag past the right end and release outside: 1.0, and nothing sent before the release.
    QTest::mousePress(&slider, Qt::LeftButton, {}, QPoint(100, 5));
    QTest::mouseMove(&slider, QPoint(150, 5));
    QTest::mouseMove(&slider, QPoint(400, 30));
    EXPECT_EQ(actions, 1);
    EXPECT_TRUE(slider.cell().isTracking());
    QTest::mouseRelease(&slider, Qt::LeftButton, {}, QPoint(500, 40));
    EXPECT_EQ(actions, 2);
    EXPECT_EQ(actionTracking, 1.0);
    EXPECT_EQ(actionValue, 1.0);
    EXPECT_FALSE(slider.cell().isTracking());

    // Past the left end: 0.0.
    QTest::mousePress(&slider, Qt::LeftButton, {}, QPoint(100, 5));
    QTest::mouseMove(&slider, QPoint(-80, 5));
    QTest::mouseRelease(&slider, Qt::LeftButton, {}, QPoint(-90, 5));
    EXPECT_EQ(actions, 3);
    EXPECT_EQ(actionTracking, 0.0);
    EXPECT_EQ(actionValue, 0.0);

    // A click does not take the keyboard focus from a text field.
    EXPECT_TRUE(field.hasFocus());
}

TEST_F(ProgressSliderTest, DrawsBarOutlineAndKnobAtTheValue) {
    struct Case {
        double value;
        int knobLeft; // left end of the diamond's middle row: knobX + 2
    };
    for (const Case c : {Case{0.0, 2}, Case{0.5, 102}, Case{1.0, 202}}) {
        slider.setDoubleValue(c.value);
        const QImage image = draw();
        SCOPED_TRACE(c.value);
        // Bar outline, nine rows high, in opaque black.
        for (int x : {0, 60, 150, 211}) {
            EXPECT_EQ(gray(image, x, 0), 0) << x;
            EXPECT_EQ(gray(image, x, 8), 0) << x;
        }
        for (int y : {0, 4, 8}) {
            EXPECT_EQ(gray(image, 0, y), 0);
            EXPECT_EQ(gray(image, 211, y), 0);
        }
        // The diamond: middle row seven wide, tips one wide, nothing beside them.
        const int k = c.knobLeft;
        for (int x = k; x < k + 7; ++x) EXPECT_EQ(gray(image, x, 5), 0) << x;
        EXPECT_EQ(gray(image, k + 7, 5), 255);
        EXPECT_EQ(gray(image, k + 3, 2), 0);
        EXPECT_EQ(gray(image, k + 2, 2), 255);
        EXPECT_EQ(gray(image, k + 3, 8), 0);
        EXPECT_EQ(gray(image, k + 4, 3), 0);
        EXPECT_EQ(gray(image, k + 5, 3), 255);
        // Its faint copy one unit right and down: the right end of its middle row.
        EXPECT_NEAR(gray(image, k + 7, 6), 230, 2);
        EXPECT_EQ(gray(image, k + 8, 6), 255);
    }
    // At 1.0 the knob's square ends at the right edge.
    EXPECT_EQ(gray(draw(), 208, 5), 0);
}

TEST_F(ProgressSliderTest, FaintCopyOfTheBarOneUnitFurther) {
    const QImage image = draw();
    EXPECT_EQ(gray(image, 60, 4), 255);      // inside the bar
    EXPECT_NEAR(gray(image, 60, 1), 230, 2); // faint top edge
    EXPECT_NEAR(gray(image, 60, 9), 230, 2); // faint bottom edge, below the bar
    EXPECT_NEAR(gray(image, 1, 4), 230, 2);  // faint left edge
    EXPECT_EQ(gray(image, 60, 10), 255);     // below everything
}

TEST_F(ProgressSliderTest, ShadesLoopAndEpilogueOnlyWhenSet) {
    slider.setDoubleValue(0.0);
    slider.setLoopPct(0.0);
    slider.setEpilogueStartPct(0.6, 0.6);
    QImage image = draw();
    for (int x : {30, 130, 170}) EXPECT_EQ(gray(image, x, 4), 255) << x;

    slider.setLoopPct(0.25);               // x 0 .. 53
    slider.setEpilogueStartPct(0.5, 0.75); // x 106 .. 159
    image = draw();
    EXPECT_NEAR(gray(image, 30, 4), 230, 2); // alpha 0.1
    EXPECT_EQ(gray(image, 60, 4), 255);
    EXPECT_NEAR(gray(image, 130, 4), 204, 2); // alpha 0.2
    EXPECT_EQ(gray(image, 170, 4), 255);
    EXPECT_EQ(gray(image, 130, 10), 255); // the bar's nine rows only
}

TEST_F(ProgressSliderTest, KnobFollowsTheMouseDuringADrag) {
    host.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&host, support::kPatienceMs));
    slider.setDoubleValue(0.1);
    QTest::mousePress(&slider, Qt::LeftButton, {}, QPoint(159, 5)); // 0.75: knobX 150
    slider.redisplays = 0;
    slider.setDoubleValue(0.2); // a progress report during the drag
    EXPECT_EQ(slider.doubleValue(), 0.2);
    EXPECT_EQ(slider.redisplays, 0);
    QImage image = draw();
    EXPECT_EQ(gray(image, 152, 5), 0);
    EXPECT_EQ(gray(image, 42, 5), 255);

    QTest::mouseRelease(&slider, Qt::LeftButton, {}, QPoint(53, 5)); // 0.25: knobX 50
    image = draw();
    EXPECT_EQ(gray(image, 52, 5), 0);
    EXPECT_EQ(gray(image, 152, 5), 255);
    EXPECT_EQ(actions, 1);
}

} // namespace
