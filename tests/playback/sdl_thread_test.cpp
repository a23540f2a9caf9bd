// The pump on a real SDL device (dummy driver, real-time pace) while the main thread drives the
// renderer as the documents do. Run under ThreadSanitizer.

#include "tests/playback/playback_fixture.h"

#include <gtest/gtest.h>

#include <cstdlib>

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
    void acmEpilogueStateChanged(ACMRenderer *r) override {
        ++changes;
        r->getEpilogueStartPct(&start, &end, &delta);
    }

    int finished = 0, progress = 0, changes = 0;
    double lastPct = 0, start = 0, end = 0, delta = 0;
};

TEST(SDLThreads, ControlCallsWhileThePumpRuns) {
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    PlayedBuffers buffers;
    Files f;
    std::vector<std::string> files, epilogues;
    for (int i = 0; i < 3; ++i) {
        files.push_back(f.add("e" + std::to_string(i), 1500, i));
        epilogues.push_back(f.add("p" + std::to_string(i), 700, 10 + i));
    }
    Document doc;
    std::unique_ptr<ACMRenderer> r = ACMRenderer::initWithPlaylist(files, epilogues);
    ASSERT_TRUE(r);
    r->setDelegate(&doc);
    r->setDoesLoop(true);
    r->start();
    ASSERT_TRUE(r->playing());

    // Every control call a document makes, again and again, each round of them while the pump
    // plays at least one more buffer.
    for (int i = 0; i < 105; ++i) {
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
        case 5: {
            r->setLoopIndex(i % 3);
            // A second voice joins the mix, leaves it, and goes while it sounds.
            std::unique_ptr<ACMRenderer> other = ACMRenderer::initWithPlaylist({files[i % 3]});
            ASSERT_TRUE(other);
            other->start();
            other->stop();
            other->start();
            break;
        }
        default: {
            (void)r->pct();
            (void)r->loopPct();
            const int heard = doc.progress;
            ASSERT_TRUE(buffers.deliverUntil([&] { return doc.progress > heard; }))
                << "no buffer played";
            break;
        }
        }
    }
    r->stop();
    playback::deliverNotifications();
    EXPECT_GT(doc.changes, 0);
    EXPECT_FALSE(r->playing());

    // A renderer destroyed while playing, with news noted and not yet delivered.
    r->start();
    const uint64_t played = r->totalPCMPlayed();
    ASSERT_TRUE(buffers.deliverUntil([&] { return r->totalPCMPlayed() > played; }, false));
    r.reset();
    const int before = doc.progress, finishedBefore = doc.finished;
    playback::deliverNotifications();
    EXPECT_EQ(doc.progress, before);
    EXPECT_EQ(doc.finished, finishedBefore);
}

// The index pass decodes the sources on its thread while the audio thread plays them and the main
// thread seeks them, before the pass has ended and after.
TEST(SDLThreads, SeeksWhileTheIndexPassRuns) {
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    PlayedBuffers buffers;
    Files f;
    const uint32_t codes[] = {0, 17, 19, 22, 26, 29, 5};
    std::vector<std::string> files;
    for (uint32_t i = 0; i < 2; ++i)
        files.push_back(f.dir.write("long" + std::to_string(i) + ".acm",
                                    support::randomPackedACM(60 * 22050, 22050, 7, 32, codes, i)));
    Document doc;
    auto r = ACMRenderer::initWithPlaylist(files);
    ASSERT_TRUE(r);
    r->setDelegate(&doc);
    r->start();
    ASSERT_TRUE(r->playing());
    auto seekAndPlay = [&](int seeks) {
        for (int i = 0; i < seeks; ++i) {
            const double target = (i * 7 % seeks) / static_cast<double>(seeks);
            doc.lastPct = -1;
            r->gotoPct(target);
            // Play goes on from there.
            ASSERT_TRUE(buffers.deliverUntil([&] { return doc.lastPct > target; })) << target;
        }
    };
    seekAndPlay(10);
    r->waitForSeekIndex();
    seekAndPlay(10);
    r->stop();
}

} // namespace
