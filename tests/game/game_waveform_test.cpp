// The game window's waveform view shows the selected sound as the game reads it: from its archive
// or from the override that hides it, the replacement once it is replaced, and nothing for a
// playlist's row, which the window does not play.
#include "tests/game/game_fixture.h"

#include "playback/peaks.h"
#include "tests/support/patience.h"
#include "tests/support/qt/answering_dialogs.h"
#include "tests/support/temp_dir.h"

#include <QAction>
#include <QSignalSpy>

#include <cmath>
#include <utility>

using namespace gametest;

namespace {

// Waits until the waveform shows all of the selected sound; what its first channel holds.
playback::Peaks::Span shown(TestGameDocument *doc) {
    QSignalSpy changed(doc, &ACMDocumentCommon::waveformChanged);
    for (;;) {
        const waveform::Layout layout = doc->waveformLayout();
        if (layout.frames > 0 && layout.parts[0].peaks->finished())
            return layout.parts[0].peaks->span(0, layout.frames, 0);
        if (!changed.wait(support::kPatienceMs)) {
            ADD_FAILURE() << "not shown";
            return {};
        }
    }
}

std::pair<int, int> levelsShown(TestGameDocument *doc) {
    const playback::Peaks::Span span = shown(doc);
    return {span.low, span.high};
}

TEST_F(GameTest, TheWaveformShowsTheSelectedSoundAsTheGameReadsIt) {
    TestGameDocument *doc = openLoaded(game.root().string());
    ASSERT_TRUE(doc);
    for (const char *name : {"HELLO", "CAFE", "BYE"}) {
        SCOPED_TRACE(name);
        doc->select(name);
        const int level = kLevels.at(name);
        EXPECT_EQ(levelsShown(doc), std::make_pair(level, level));
        EXPECT_FALSE(doc->waveformIsPlayed());
    }

    // A playlist's row shows nothing.
    doc->select("THEME");
    flushEvents();
    EXPECT_EQ(doc->waveformLayout().frames, 0u);
    EXPECT_TRUE(doc->waveformLayout().parts.empty());

    // The replaced sound shows its replacement.
    support::TempDir mine;
    const std::string file = writeLevelWAV((mine.path() / "mine.wav").string(), 12000);
    doc->select("HELLO");
    const int hello = kLevels.at("HELLO");
    ASSERT_EQ(levelsShown(doc), std::make_pair(hello, hello));
    support::AnsweringDialogs dialogs;
    dialogs.openAnswers.push_back({true, {QString::fromStdString(file)}});
    doc->item("replaceWith")->trigger();
    flushEvents();
    // Encoded with loss: its level, not every sample.
    const playback::Peaks::Span replaced = shown(doc);
    ASSERT_GT(replaced.frames, 0u);
    EXPECT_NEAR(std::sqrt(replaced.squares / double(replaced.frames)), 12000, 120);
}

} // namespace
