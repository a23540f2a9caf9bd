// The audio thread's log: lines written on other threads reach the log when the main thread
// delivers, whole and in order; a full ring drops lines and says how many.

#include "playback/audio_log.h"
#include "tests/playback/playback_fixture.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>

using namespace playtest;

namespace {

// Two writers of 20 lines make 40, below the 64 that the ring holds, so none may be lost.
TEST(AudioLog, LinesFromOtherThreadsAreLoggedByTheMainThreadInOrder) {
    LogCapture logs;
    std::thread writers[2];
    for (int w = 0; w < 2; ++w)
        writers[w] = std::thread([w] {
            for (unsigned i = 0; i < 20; ++i)
                playback::logFromAudioThread("No acm at index %u of %lu??", i,
                                             static_cast<unsigned long>(w));
        });
    // Joining first means that every line is queued before the drain, which makes the count of 40
    // exact.
    for (auto &writer : writers) writer.join();
    EXPECT_TRUE(logs.lines().empty());
    EXPECT_EQ(playback::drainAudioLog(), 40u);
    EXPECT_EQ(playback::drainAudioLog(), 0u);

    const std::vector<std::string> lines = logs.lines();
    ASSERT_EQ(lines.size(), 40u);
    // Holds the next index due from each writer. The two threads may interleave freely; only the
    // order within one thread is checked.
    unsigned next[2] = {0, 0};
    for (const std::string &line : lines) {
        unsigned index = 0;
        unsigned long writer = 9;
        ASSERT_EQ(std::sscanf(line.c_str(), "No acm at index %u of %lu??", &index, &writer), 2)
            << line;
        ASSERT_LT(writer, 2u);
        EXPECT_EQ(index, next[writer]++) << line;
    }
}

// Of 100 lines, 0 to 63 fit and the other 36 are counted as dropped.
TEST(AudioLog, AFullRingDropsLinesAndCountsThem) {
    LogCapture logs;
    for (int i = 0; i < 100; ++i) playback::logFromAudioThread("line %d", i);
    playback::drainAudioLog();
    EXPECT_EQ(logs.exact("line 0"), 1u);
    EXPECT_EQ(logs.exact("line 63"), 1u);
    EXPECT_EQ(logs.exact("line 64"), 0u);
    // The first drain made room again, so this line is accepted, but cut to kAudioLogLineLength
    // characters.
    playback::logFromAudioThread("%s", std::string(500, 'x').c_str());
    playback::drainAudioLog();
    EXPECT_EQ(logs.exact("(36 more lines of the audio thread were dropped)"), 1u);
    EXPECT_EQ(logs.exact(std::string(playback::kAudioLogLineLength, 'x')), 1u);
}

} // namespace
