// End to end through SDL's disk driver: what reaches the device is the playlist times the gain.

#include "playback/mixer.h"
#include "tests/playback/playback_fixture.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

using namespace playtest;

namespace {

class CountFinish : public ACM {
public:
    void acmDidFinishPlaying(ACMRenderer *) override { ++finished; }
    int finished = 0;
};

TEST(SDLDiskOutput, TheDeviceReceivesThePlaylistTimesTheGain) {
    Files f;
    const std::string raw = (f.dir.path() / "device.raw").string();
    // Before SDL starts: every buffer goes to the file, without real-time pacing.
    setenv("SDL_AUDIODRIVER", "disk", 1);
    setenv("SDL_DISKAUDIOFILE", raw.c_str(), 1);
    setenv("SDL_DISKAUDIODELAY", "0", 1);
    PlayedBuffers buffers;

    std::vector<std::string> files{f.add("a", 5000, 1), f.add("b", 3000, 2)};
    CountFinish delegate;
    {
        std::unique_ptr<ACMRenderer> r = ACMRenderer::initWithPlaylist(files);
        ASSERT_TRUE(r);
        r->setDelegate(&delegate);
        r->setAmp(0.75);
        r->start();
        ASSERT_TRUE(r->playing());
        EXPECT_TRUE(buffers.deliverUntil([&] { return delegate.finished > 0; }));
        r->stop();
        r->setDelegate(nullptr);
    }
    // The process's output stays open; closing its device flushes the file.
    playback::Mixer::shared().close();
    ASSERT_EQ(delegate.finished, 1);

    std::ifstream in(raw, std::ios::binary);
    std::vector<float> device;
    float value;
    while (in.read(reinterpret_cast<char *>(&value), sizeof value)) device.push_back(value);
    // Whatever precedes the playlist is silence; the playlist never holds a zero sample.
    size_t first = 0;
    while (first < device.size() && device[first] == 0.0f) ++first;
    ASSERT_EQ(first % 2, 0u);

    size_t at = first / 2;
    size_t mismatches = 0;
    for (const auto &path : files) {
        const Clip &clip = f.clip(path);
        ASSERT_LE(2 * (at + clip.frames()), device.size());
        for (uint64_t i = 0; i < clip.frames(); ++i, ++at)
            mismatches += device[2 * at] != expectedSample(clip.at(i, 0), 0.75) ||
                          device[2 * at + 1] != expectedSample(clip.at(i, 1), 0.75);
    }
    EXPECT_EQ(mismatches, 0u);
}

} // namespace
