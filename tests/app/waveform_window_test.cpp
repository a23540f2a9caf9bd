// The waveform view in a player window: over the progress slider, which it spans exactly, hidden
// by the preference with the window as small as a window without it; a click on it seeks where
// a slider release at the same place does; while the renderer's pass is held the view shows the
// peaks that are in, and the document's signals alone draw the rest.

#include "playback/index_pass.h"
#include "settings/user_settings.h"
#include "tests/app/app_fixture.h"
#include "tests/support/patience.h"
#include "ui/acm_progress_slider.h"
#include "ui/preferences_window.h"
#include "ui/waveform_view.h"

#include <QCheckBox>
#include <QSignalSpy>
#include <QTest>

#include <condition_variable>
#include <mutex>

namespace apptest {
namespace {

// The window's view, and the progress slider under it, by their names in the layout.
WaveformView *viewOf(ACMDocument *doc) {
    return doc->window()->findChild<WaveformView *>(QStringLiteral("waveform"));
}
ACMProgressSlider *progressOf(ACMDocument *doc) {
    return viewOf(doc)->parentWidget()->findChild<ACMProgressSlider *>(QStringLiteral("progress"));
}

// A widget's place in its window.
QRect placeOf(QWidget *widget) {
    return {widget->mapTo(widget->window(), QPoint()), widget->size()};
}

// Pixel columns of a picture with anything but the background in its middle rows.
int drawnColumns(const QImage &picture) {
    int drawn = 0;
    for (int x = 0; x < picture.width(); ++x)
        for (int y = picture.height() / 4; y < picture.height() * 3 / 4; ++y)
            if (picture.pixel(x, y) != qRgb(255, 255, 255)) {
                ++drawn;
                break;
            }
    return drawn;
}

using WaveformWindowTest = AppTest;

TEST_F(WaveformWindowTest, LiesOverTheProgressSliderAndThePreferenceHidesIt) {
    ACMDocument *doc = open(writeMUS(dir, "SONG", {{"A", 4000}, {"B", 6000, 1000}}));
    ASSERT_TRUE(doc);
    WaveformView *view = viewOf(doc);
    ACMProgressSlider *slider = progressOf(doc);
    ASSERT_TRUE(view && slider);
    EXPECT_TRUE(view->isVisible());
    const QRect over = placeOf(view), under = placeOf(slider);
    EXPECT_EQ(over.left(), under.left());
    EXPECT_EQ(over.width(), under.width());
    EXPECT_LT(over.bottom(), under.top());
    EXPECT_GT(over.height(), under.height());
    ACMWindow *window = doc->window();
    const int tall = window->height();

    // The preferences window's box hides it in the open window, which shrinks to the height of a
    // window opened without it, and shows it again.
    QTest::keyClick(window, Qt::Key_Comma, Qt::ControlModifier);
    auto *box = app->preferencesWindow()->findChild<QCheckBox *>("showWaveformBox");
    ASSERT_TRUE(box);
    EXPECT_TRUE(box->isChecked());
    box->click();
    flushEvents();
    EXPECT_FLOAT_EQ(settings::UserSettings::shared().floatValue("showWaveform"), 0.0f);
    EXPECT_FALSE(view->isVisible());
    const int small = window->height();
    EXPECT_LE(small, tall - view->height());
    EXPECT_EQ(window->minimumHeight(), window->maximumHeight());
    ACMDocument *without = open(writeMUS(dir, "TUNE", {{"A", 1000}, {"B", 1000, 500}}));
    ASSERT_TRUE(without);
    EXPECT_FALSE(viewOf(without)->isVisible());
    EXPECT_EQ(without->window()->height(), small);

    box->click();
    flushEvents();
    EXPECT_TRUE(view->isVisible());
    EXPECT_TRUE(viewOf(without)->isVisible());
    EXPECT_EQ(window->height(), tall);
    EXPECT_EQ(without->window()->height(), tall);
    app->preferencesWindow()->close();
}

TEST_F(WaveformWindowTest, AClickSeeksWhereTheSliderReleaseAtTheSamePlaceLands) {
    setDefaults({{"defaultLoop", 0}}); // the final ending counts in the fractions
    ACMDocument *doc = open(writeMUS(dir, "SONG", {{"A", 4000}, {"B", 6000, 1000}}));
    ASSERT_TRUE(doc);
    ASSERT_EQ(doc->renderer()->epilogueState(), EpilogueAtEnd);
    WaveformView *view = viewOf(doc);
    ACMProgressSlider *slider = progressOf(doc);
    ASSERT_TRUE(view && slider);
    const int width = view->width();
    for (int x : {0, 1, width / 3, width / 2 + 1, width - 1}) {
        SCOPED_TRACE(x);
        QTest::mouseClick(view, Qt::LeftButton, {}, QPoint(x, view->height() / 2));
        flushEvents();
        const uint64_t played = doc->renderer()->totalPCMPlayed();
        const uint64_t entry = doc->renderer()->currentACM();
        EXPECT_TRUE(doc->playing());
        doc->startStop();
        doc->rewind();
        QTest::mouseClick(slider, Qt::LeftButton, {}, QPoint(x, slider->height() / 2));
        flushEvents();
        EXPECT_EQ(doc->renderer()->totalPCMPlayed(), played);
        EXPECT_EQ(doc->renderer()->currentACM(), entry);
        doc->startStop();
    }
    EXPECT_GT(doc->renderer()->totalPCMPlayed(), 9000u);
}

// Every pass started while it lives holds before its second stretch until released (or ended).
class HeldPasses {
public:
    HeldPasses() {
        playback::IndexPass::setEveryStep([gate = _gate](const std::stop_token &stop) {
            std::unique_lock lock(gate->mutex);
            if (gate->steps++ != 1) return;
            gate->held = true;
            gate->changed.notify_all();
            gate->changed.wait(lock, stop, [&] { return gate->released; });
        });
    }
    ~HeldPasses() {
        playback::IndexPass::setEveryStep({});
        release();
    }
    // Waits until a pass is held.
    bool waitUntilHeld() {
        std::unique_lock lock(_gate->mutex);
        return _gate->changed.wait_for(lock, support::kPatience, [&] { return _gate->held; });
    }
    void release() {
        const std::lock_guard lock(_gate->mutex);
        _gate->released = true;
        _gate->changed.notify_all();
    }

private:
    struct Gate {
        std::mutex mutex;
        std::condition_variable_any changed;
        int steps = 0;
        bool held = false, released = false;
    };
    std::shared_ptr<Gate> _gate = std::make_shared<Gate>();
};

TEST_F(WaveformWindowTest, ShowsThePeaksThatAreInAndTheDocumentsSignalsDrawTheRest) {
    HeldPasses held;
    ACMDocument *doc = open(writeACM(dir, "long.acm", 20 * 22050));
    ASSERT_TRUE(doc);
    ASSERT_TRUE(held.waitUntilHeld());
    WaveformView *view = viewOf(doc);
    QSignalSpy changed(doc, &ACMDocumentCommon::waveformChanged);
    // The first stretch is in, and told.
    while (drawnColumns((flushEvents(), view->repaint(), view->picture())) == 0)
        ASSERT_TRUE(changed.wait(support::kPatienceMs));
    const int first = drawnColumns(view->picture());
    EXPECT_LT(first, view->picture().width() / 4);

    held.release();
    while (drawnColumns((flushEvents(), view->repaint(), view->picture())) <
           view->picture().width())
        ASSERT_TRUE(changed.wait(support::kPatienceMs));
    // The last columns may be drawn before all of their peaks are in: the pass's last news,
    // posted before it ends, draws them.
    doc->renderer()->waitForSeekIndex();
    flushEvents();
    view->repaint();
    EXPECT_EQ(view->picture(), waveform::picture(doc->waveformLayout(), view->picture().size())
                                   .convertToFormat(view->picture().format()));
    EXPECT_FALSE(doc->playing()) << "nothing played, so no notification timer ran";
}

} // namespace
} // namespace apptest
