#pragma once

// A renderer's background pass, so that nothing waits for it later: one thread goes through the
// renderer's sources (the entries in playlist order, then the epilogues) and decodes each once,
// through a source or a filler of its own over the same bytes. On the way it records every
// source's peaks for the waveform (playback/peaks.h), and fills a long ACM source's seek index
// (sources/index_filler.h). Neither takes locks, so the audio thread reads and seeks the sources
// meanwhile and never waits for the pass; a seek to where the pass has not been yet decodes as it
// would without it, and a waveform drawn meanwhile shows what is in.

#include "playback/peaks.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <stop_token>
#include <thread>

namespace playback {

class Playlist;

class IndexPass {
public:
    // A seek from the first block into a source of fewer values than this decodes them in under
    // 3 ms on one core (bench/playback: the pass decodes ten minutes of 22050 Hz stereo, 26 M
    // values, in about 70 ms), within the 5 ms a seek may take: such a source (24 s of 22050 Hz
    // stereo; most sounds in an archive) needs no index.
    static constexpr uint64_t kShortValues = uint64_t{1} << 20;
    // Decoded between two looks at whether the pass should stop, and recorded into the peaks
    // while they are still in the cache: 32 Ki values, a tenth of a millisecond.
    static constexpr size_t kStretchValues = size_t{1} << 15;

    // Called on the pass's thread before each stretch it decodes; for tests.
    using Step = std::function<void(std::stop_token)>;

    // A pass over the playlist's sources, which must stay until the pass has ended.
    static std::unique_ptr<IndexPass> start(const Playlist &playlist, Step step = {});
    // The step of every pass started from now on without one of its own: a test holds a
    // renderer's pass with it to see what the windows show meanwhile.
    static void setEveryStep(Step step);

    // Stops the pass after the stretch it decodes (a tenth of a millisecond) and waits for that.
    ~IndexPass() = default;
    IndexPass(const IndexPass &) = delete;
    IndexPass &operator=(const IndexPass &) = delete;

    // Waits until the pass has been through every source; for tools and tests.
    void wait();

    // The peaks it fills; they outlive the pass.
    const std::shared_ptr<const PlaylistPeaks> &peaks() const { return _peaks; }

    // Told on the pass's thread as the peaks come in: each time a source's are another
    // sixty-fourth of it further, and when its last bucket is in. Set on any thread; once set
    // anew (none to stop), the one before is not running and is not called again, so it must not
    // wait for the thread that sets it.
    using News = std::function<void()>;
    void setNews(News news);

private:
    struct Teller;

    IndexPass() = default;

    std::shared_ptr<const PlaylistPeaks> _peaks;
    std::shared_ptr<Teller> _teller; // shared with the thread
    std::jthread _thread;
};

} // namespace playback
