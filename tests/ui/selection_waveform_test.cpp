// A selection's waveform: the worker fetches and decodes only the latest request, a request the
// selection left before the worker took it up goes unfetched, the same entry again asks for
// nothing, and what is no sound shows nothing.

#include "playback/peaks.h"
#include "tests/playback/playback_fixture.h"
#include "tests/support/qt/held_requests.h"
#include "ui/selection_waveform.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

using namespace playtest;

namespace {

base::Bytes bytesOf(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    return base::makeBytes({std::istreambuf_iterator<char>(in), {}});
}

// Waits until the waveform shows all of a sound of that many frames.
void waitUntilShown(SelectionWaveform &waveform, uint64_t frames) {
    QSignalSpy changed(&waveform, &SelectionWaveform::changed);
    for (;;) {
        const waveform::Layout layout = waveform.layout();
        if (layout.frames == frames && layout.parts[0].peaks->finished() &&
            layout.parts[0].peaks->framesKnown() == frames)
            return;
        ASSERT_TRUE(changed.wait(support::kPatienceMs)) << "not shown: " << frames;
    }
}

TEST(SelectionWaveform, FetchesAndShowsOnlyTheLatestRequest) {
    Files f;
    const base::Bytes a = bytesOf(f.add("a", 4000, 1)), b = bytesOf(f.add("b", 6000, 2));
    std::mutex mutex;
    std::vector<uint32_t> fetched; // on the worker
    auto fetch = [&](uint32_t entry, base::Bytes bytes) {
        return [&, entry, bytes]() -> base::Result<base::Bytes> {
            const std::lock_guard lock(mutex);
            fetched.push_back(entry);
            return bytes;
        };
    };

    support::HeldRequests held;
    SelectionWaveform waveform;
    waveform.select(0, fetch(0, a));
    EXPECT_EQ(waveform.entry(), 0u);
    EXPECT_EQ(waveform.layout().frames, 0u) << "nothing until the worker has opened it";
    EXPECT_EQ(held.waitForRequest(1), 0u);
    // Left while held after it was taken up, and left before it was: neither is fetched.
    waveform.select(2, fetch(2, a));
    waveform.select(1, fetch(1, b));
    held.release();
    EXPECT_EQ(held.waitForRequest(2), 1u);
    held.release();
    waitUntilShown(waveform, 6000);
    EXPECT_EQ(held.taken(), (std::vector<uint32_t>{0, 1}));
    {
        const std::lock_guard lock(mutex);
        EXPECT_EQ(fetched, std::vector<uint32_t>{1}) << "a request left was fetched";
    }

    // The entry shown already: nothing asked, nothing told.
    QSignalSpy changed(&waveform, &SelectionWaveform::changed);
    waveform.select(1, fetch(1, b));
    EXPECT_EQ(changed.count(), 0);
    EXPECT_EQ(waveform.layout().frames, 6000u);

    // No selection, and bytes that are no sound, show nothing; the next sound shows as before.
    waveform.select(std::nullopt, {});
    EXPECT_FALSE(waveform.entry());
    EXPECT_EQ(waveform.layout().frames, 0u);
    waveform.select(2, fetch(2, base::makeBytes({'S'})));
    EXPECT_EQ(held.waitForRequest(3), 2u);
    held.release();
    waveform.select(0, fetch(0, a));
    EXPECT_EQ(held.waitForRequest(4), 0u);
    held.release();
    waitUntilShown(waveform, 4000);
}

} // namespace
