// Without a driver chosen by the user, a machine with no sound device still plays, silently.

#include "tests/playback/playback_fixture.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <thread>

using namespace playtest;

namespace {

TEST(SDLFallback, RenderersOpenWhateverTheMachineHasAndWarnAtMostOnce) {
    unsetenv("SDL_AUDIODRIVER");
    LogCapture logs;
    Files f;
    auto path = f.add("a", 4000, 1);
    auto first = ACMRenderer::initWithPlaylist({path});
    ASSERT_TRUE(first);
    auto second = ACMRenderer::initWithPlaylist({path});
    ASSERT_TRUE(second);

    // One after the other, as documents take turns.
    for (ACMRenderer *r : {first.get(), second.get(), first.get()}) {
        r->setAmp(0);
        r->start();
        ASSERT_TRUE(r->playing());
        const uint64_t before = r->totalPCMPlayed();
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (r->totalPCMPlayed() == before && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        r->stop();
        EXPECT_GT(r->totalPCMPlayed(), before);
    }
    EXPECT_LE(logs.count("WARNING: no audio device could be opened"), 1u);
}

} // namespace
