// The pump on a real SDL device (dummy driver, real-time pace) while the main thread drives the
// renderer as the documents do. Run under ThreadSanitizer.

#include "tests/playback/playback_fixture.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <thread>

using namespace playtest;

namespace {

// Acts like a document: rewinds at the end and plays on.
class Document : public ACM {
public:
    void acmDidFinishPlaying(ACMRenderer *r) override {
        ++finished;
        r->stop();
        r->gotoPct(0);
        r->start();
    }
    void acmProgress(ACMRenderer *r) override {
        ++progress;
        lastPct = r->pct();
    }
    bool answersProgress() const override { return true; }
    void acmEpilogueStateChanged(ACMRenderer *r) override {
        ++changes;
        r->getEpilogueStartPct(&start, &end, &delta);
    }
    bool answersEpilogueStateChanged() const override { return true; }

    int finished = 0, progress = 0, changes = 0;
    double lastPct = 0, start = 0, end = 0, delta = 0;
};

TEST(SDLThreads, ControlCallsWhileThePumpRuns) {
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    playback::ManualMainQueue queue;
    playback::setMainQueue(&queue);
    Files f;
    std::vector<std::string> files, epilogues;
    for (int i = 0; i < 3; ++i) {
        files.push_back(f.add("e" + std::to_string(i), 1500, i));
        epilogues.push_back(f.add("p" + std::to_string(i), 700, 10 + i));
    }
    Document doc;
    auto r = ACMRenderer::initWithPlaylist(files, epilogues);
    ASSERT_TRUE(r);
    r->setDelegate(&doc);
    r->setDoesLoop(true);
    r->start();
    ASSERT_TRUE(r->playing());

    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(1500);
    for (int i = 0; std::chrono::steady_clock::now() < until; ++i) {
        switch (i % 7) {
        case 0:
            r->setDoesLoop(i % 2 == 0);
            break;
        case 1:
            r->doEpilogue(i % 3 != 0);
            break;
        case 2:
            r->setAmp((i % 10) / 10.0);
            break;
        case 3:
            r->gotoPct(0);
            break;
        case 4:
            r->stop();
            r->gotoPct((i % 9) / 9.0);
            r->start();
            break;
        case 5:
            r->setLoopIndex(i % 3);
            break;
        default:
            (void)r->pct();
            (void)r->loopPct();
            break;
        }
        queue.drain();
        std::this_thread::sleep_for(std::chrono::milliseconds(3));
    }
    r->stop();
    queue.drain();
    EXPECT_GT(doc.progress, 0);
    EXPECT_GT(doc.changes, 0);
    EXPECT_FALSE(r->playing());

    // A renderer destroyed while playing, with notifications still queued.
    r->start();
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
    r.reset();
    const int before = doc.progress;
    queue.drain();
    EXPECT_EQ(doc.progress, before);
    playback::setMainQueue(nullptr);
}

} // namespace
