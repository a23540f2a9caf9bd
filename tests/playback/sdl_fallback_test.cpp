// Without a driver chosen by the user, a machine with no sound device still plays, silently.

#include "tests/playback/playback_fixture.h"

#include <gtest/gtest.h>

#include <cstdlib>

using namespace playtest;

namespace {

TEST(SDLFallback, RenderersOpenWhateverTheMachineHasAndWarnAtMostOnce) {
    unsetenv("SDL_AUDIODRIVER");
    PlayedBuffers buffers;
    LogCapture logs;
    Recorder heard;
    Files f;
    auto path = f.add("a", 4000, 1);
    std::unique_ptr<ACMRenderer> first = ACMRenderer::initWithPlaylist({path});
    ASSERT_TRUE(first);
    std::unique_ptr<ACMRenderer> second = ACMRenderer::initWithPlaylist({path});
    ASSERT_TRUE(second);

    // One after the other, as documents take turns.
    for (ACMRenderer *r : {first.get(), second.get(), first.get()}) {
        r->setAmp(0);
        r->setDelegate(&heard);
        r->start();
        ASSERT_TRUE(r->playing());
        const uint64_t before = r->totalPCMPlayed();
        EXPECT_TRUE(buffers.deliverUntil([&] { return r->totalPCMPlayed() > before; }));
        r->stop();
        r->setDelegate(nullptr);
    }
    EXPECT_LE(logs.count("WARNING: no audio device could be opened"), 1u);
}

} // namespace
