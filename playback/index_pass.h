#pragma once

// A renderer's seek indexes, built before anyone seeks: one thread goes through the renderer's
// long ACM sources in playlist order and fills each one's index (sources/index_filler.h). The
// index takes no locks, so the audio thread reads and seeks the sources meanwhile and never waits
// for the pass; a seek to where the pass has not been yet decodes as it would without it.

#include <cstdint>
#include <functional>
#include <memory>
#include <stop_token>
#include <thread>
#include <vector>

class SoundSource;

namespace playback {

class IndexPass {
public:
    // A seek from the first block into a source of fewer values than this decodes them in under
    // 3 ms on one core (bench/playback: the pass decodes ten minutes of 22050 Hz stereo, 26 M
    // values, in about 70 ms), within the 5 ms a seek may take: such a source (24 s of 22050 Hz
    // stereo; most sounds in an archive) needs no pass.
    static constexpr uint64_t kShortValues = uint64_t{1} << 20;

    // Called on the pass's thread before each stretch it decodes; for tests.
    using Step = std::function<void(std::stop_token)>;

    // A pass over the ACM sources with a seek index and at least kShortValues values, in their
    // order; null when there is none (Vorbis sources need none: libvorbisfile seeks by bisection).
    // The sources must stay until the pass has ended.
    static std::unique_ptr<IndexPass>
    start(const std::vector<std::unique_ptr<SoundSource>> &sources, Step step = {});

    // Stops the pass after the stretch it decodes (under a millisecond) and waits for that.
    ~IndexPass() = default;
    IndexPass(const IndexPass &) = delete;
    IndexPass &operator=(const IndexPass &) = delete;

    // Waits until the pass has been through every source; for tools and tests.
    void wait();

private:
    IndexPass() = default;

    std::jthread _thread;
};

} // namespace playback
