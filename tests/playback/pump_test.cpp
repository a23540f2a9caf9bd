// The sample pump and render callback, driven pull by pull through a manual output.

#include "base/files.h"
#include "sources/open.h"
#include "tests/playback/playback_fixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>

using namespace playtest;

namespace {

// Entries of 1000 and 500 frames against pulls of 1200 and 500 put both boundaries inside a
// buffer: the first pull takes all of a and 200 frames of b, the second the 300 left of b and then
// 200 of silence.
TEST(SamplePump, OnePullRunsAcrossEntriesAndPlayEndsInsideAPull) {
    Harness h;
    Files f;
    Recorder rec;
    auto a = f.add("a.acm", 1000, 1);
    auto b = f.add("b.acm", 500, 2);
    std::unique_ptr<ACMRenderer> r = ACMRenderer::initWithPlaylist({a, b});
    ASSERT_TRUE(r);
    r->start();
    r->setDelegate(&rec);

    h.output().pull(1200);
    EXPECT_TRUE(holds(h.output(), 0, f.clip(a), 0, 1000));
    EXPECT_TRUE(holds(h.output(), 1000, f.clip(b), 0, 200));
    EXPECT_EQ(r->totalPCMPlayed(), 1200u);
    EXPECT_EQ(r->currentACM(), 1u);
    h.deliver();
    EXPECT_EQ(rec.finished, 0);
    EXPECT_EQ(rec.progress, 1);

    h.output().pull(500);
    EXPECT_TRUE(holds(h.output(), 0, f.clip(b), 200, 300));
    EXPECT_TRUE(silent(h.output(), 300, 200));
    h.deliver();
    EXPECT_EQ(rec.finished, 1);
    EXPECT_EQ(rec.last, r.get());
    // The entry index is back at 0 once play has ended while pct() stays at 1.0, so the index
    // alone does not tell a finished playlist from one at its start.
    EXPECT_EQ(r->currentACM(), 0u);
    EXPECT_DOUBLE_EQ(r->pct(), 1.0);
}

// The first pull takes exactly the 100 frames there are, so the end is not yet noticed. The next
// pull finds nothing to give and reports it, and so does each later one.
TEST(SamplePump, PullsAfterTheEndAreSilentAndReportTheEndAgain) {
    Harness h;
    Files f;
    Recorder rec;
    auto a = f.add("a.acm", 100, 1);
    std::unique_ptr<ACMRenderer> r = ACMRenderer::initWithPlaylist({a});
    ASSERT_TRUE(r);
    r->setDelegate(&rec);
    r->setAmp(1.0); // before the start: the voice starts at this gain, with no ramp
    r->start();

    h.output().pull(100);
    EXPECT_TRUE(holds(h.output(), 0, f.clip(a), 0, 100, 1.0));
    h.deliver();
    EXPECT_EQ(rec.finished, 0);
    for (int i = 1; i <= 2; ++i) {
        h.output().pull(64);
        EXPECT_TRUE(silent(h.output(), 0, 64));
        h.deliver();
        EXPECT_EQ(rec.finished, i);
        // One progress from the pull that sounded, and one more from each silent pull since.
        EXPECT_EQ(rec.progress, 1 + i);
    }
}

// Found by fuzz_export: after the end of a playlist of several entries, the pulls that come
// before the document stops the output played the second entry again and counted it into the
// position, past the whole. Play stays ended until the position moves.
TEST(SamplePump, AfterTheEndNothingPlaysAgainUntilThePositionMoves) {
    Harness h;
    Files f;
    Recorder rec;
    auto a = f.add("a", 100, 1);
    auto b = f.add("b", 50, 2);
    auto fin = f.add("fin", 30, 3);
    // Two runs: without epilogues, 150 frames in all, and with them, where the 30 frames of fin
    // follow b for 180. The pull of 256 below passes the end of either.
    for (const auto &epilogues :
         {std::optional<std::vector<std::string>>(), std::optional(std::vector{a, fin})}) {
        auto r = ACMRenderer::initWithPlaylist({a, b}, epilogues);
        ASSERT_TRUE(r);
        r->setDelegate(&rec);
        r->setAmp(1.0);
        r->setDoesLoop(false);
        r->start();
        // The recorder serves both runs, so its count has to start afresh in each.
        rec.finished = 0;

        h.output().pull(256);
        h.deliver();
        EXPECT_EQ(rec.finished, 1);
        const double atEnd = r->pct();
        for (int i = 2; i <= 3; ++i) {
            h.output().pull(64);
            EXPECT_TRUE(silent(h.output(), 0, 64));
            EXPECT_DOUBLE_EQ(r->pct(), atEnd);
            h.deliver();
            EXPECT_EQ(rec.finished, i);
        }
        // The seek is what ends the ended state: the same renderer, never stopped, gives the first
        // entry again from its first frame.
        r->gotoPct(0.0);
        h.output().pull(100);
        EXPECT_TRUE(holds(h.output(), 0, f.clip(a), 0, 100, 1.0));
        r->stop();
        r->setDelegate(nullptr);
    }
}

// The entries hold 100, 200, 300 and 400 frames, 1000 in all, and entry 2 begins at frame 300. A
// pull of 1050 therefore plays everything once and then 50 frames of entry 2, which leaves the
// position at 350 of 1000.
TEST(SamplePump, LoopingResumesAtTheLoopIndexFromItsFirstFrame) {
    Harness h;
    Files f;
    std::vector<std::string> files;
    for (int i = 0; i < 4; ++i) files.push_back(f.add("e" + std::to_string(i), 100 * (i + 1), i));
    auto ending = f.add("end.acm", 50, 9);
    // Epilogues pair with entries by index, and a file that is missing leaves its entry without
    // one. The last entry does have one, yet it must not sound while the playlist loops.
    std::unique_ptr<ACMRenderer> r = ACMRenderer::initWithPlaylist(
        files, std::vector<std::string>{f.missing("x"), f.missing("x"), f.missing("x"), ending});
    ASSERT_TRUE(r);
    r->start();
    r->setDoesLoop(true);
    r->setLoopIndex(2);
    r->setLoopIndex(4); // past the end: ignored
    EXPECT_EQ(r->loopIndex(), 2u);
    EXPECT_DOUBLE_EQ(r->loopPct(), 300.0 / 1000.0);

    h.output().pull(1050);
    size_t at = 0;
    for (const auto &file : files) {
        EXPECT_TRUE(holds(h.output(), at, f.clip(file), 0, f.clip(file).frames()));
        at += f.clip(file).frames();
    }
    // The loop joins on within the same pull: frame 1000 is the first of entry 2, with no gap and
    // nothing of the last entry's epilogue before it.
    EXPECT_TRUE(holds(h.output(), 1000, f.clip(files[2]), 0, 50));
    EXPECT_EQ(r->currentACM(), 2u);
    EXPECT_EQ(r->epilogueState(), EpilogueNone);
    EXPECT_DOUBLE_EQ(r->pct(), 350.0 / 1000.0);
}

// One layout of epilogues over four entries of 100 frames, with what must sound after the request.
// In rest, 11 means the epilogue of entry 1 and 2 means entry 2 itself; epilogue i is 20 + 10 * i
// frames long, so {11, 30} and {12, 40} are whole epilogues.
struct EpilogueRequestCase {
    const char *name;
    std::vector<bool> hasEpilogue; // per entry of four
    // Expected after the request made 50 frames into entry 1: what follows, in order.
    std::vector<std::pair<int, uint64_t>> rest; // (entry, or 10 + entry for its epilogue; frames)
};

class EpilogueRequest : public ::testing::TestWithParam<EpilogueRequestCase> {};

// Looping is on, so without the request play would never end. The request has to override it: the
// rest of the current entry plays, then entries up to the first that has an epilogue, then that
// epilogue, then silence.
TEST_P(EpilogueRequest, TheCurrentOrNextEpiloguePlaysThenPlayEnds) {
    const EpilogueRequestCase &c = GetParam();
    Harness h;
    Files f;
    Recorder rec;
    std::vector<std::string> files, epilogues;
    for (int i = 0; i < 4; ++i) {
        files.push_back(f.add("e" + std::to_string(i), 100, i));
        epilogues.push_back(c.hasEpilogue[i] ? f.add("p" + std::to_string(i), 20 + 10 * i, 10 + i)
                                             : f.missing("none"));
    }
    std::unique_ptr<ACMRenderer> r = ACMRenderer::initWithPlaylist(files, epilogues);
    ASSERT_TRUE(r);
    r->start();
    r->setDelegate(&rec);
    r->setDoesLoop(true);

    // 100 frames of entry 0 and 50 of entry 1, so the request arrives in the middle of an entry.
    h.output().pull(150);
    r->doEpilogue(true);
    // Delivered before the next pull because the recorder reads the state when the notification
    // arrives, not when it was noted; later it would no longer find EpilogueWillPlay.
    h.deliver();
    EXPECT_EQ(rec.states, std::vector<int32_t>{EpilogueWillPlay});

    uint64_t total = 50; // the rest of entry 1 comes first
    for (auto [what, frames] : c.rest) total += frames;
    // The 40 extra frames must come out silent. For OnCurrentEntry that is 50 + 30 + 40 = 120
    // frames, for OnTheNextEntry 50 + 100 + 40 + 40 = 230.
    h.output().pull(static_cast<uint32_t>(total + 40));
    EXPECT_TRUE(holds(h.output(), 0, f.clip(files[1]), 50, 50));
    size_t at = 50;
    for (auto [what, frames] : c.rest) {
        const std::string &path = what >= 10 ? epilogues[what - 10] : files[what];
        EXPECT_TRUE(holds(h.output(), at, f.clip(path), 0, frames)) << "part " << what;
        at += frames;
    }
    EXPECT_TRUE(silent(h.output(), at, 40));
    h.deliver();
    EXPECT_EQ(rec.finished, 1);
    EXPECT_EQ(r->epilogueState(), EpilogueNone);
    // Playing, then None again: two more changes, each read when it is handled.
    EXPECT_EQ(rec.states.size(), 3u);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, EpilogueRequest,
    ::testing::Values(EpilogueRequestCase{"OnCurrentEntry", {true, true, true, true}, {{11, 30}}},
                      EpilogueRequestCase{
                          "OnTheNextEntry", {false, false, true, true}, {{2, 100}, {12, 40}}}),
    [](const auto &info) { return std::string(info.param.name); });

// The request comes before the first pull, so pa follows a directly. Of 120 frames, 100 count as
// playlist and 20 as epilogue, and the current entry stays 0 while its epilogue sounds.
TEST(SamplePump, EpilogueFramesAreCountedApart) {
    Harness h;
    Files f;
    auto a = f.add("a", 100, 1);
    auto b = f.add("b", 100, 2);
    auto pa = f.add("pa", 40, 3);
    auto pb = f.add("pb", 60, 4);
    std::unique_ptr<ACMRenderer> r =
        ACMRenderer::initWithPlaylist({a, b}, std::vector<std::string>{pa, pb});
    ASSERT_TRUE(r);
    r->start();
    r->setDoesLoop(true);
    r->doEpilogue(true);

    h.output().pull(120);
    EXPECT_TRUE(holds(h.output(), 100, f.clip(pa), 0, 20));
    EXPECT_EQ(r->epilogueState(), EpiloguePlaying);
    EXPECT_EQ(r->totalPCMPlayed(), 100u);
    EXPECT_EQ(r->totalEpiloguePCMPlayed(), 20u);
    // Only the epilogue being played counts, not the 60 frames of pb. The whole for pct() is then
    // the 200 frames of the entries and these 40, which gives 120 of 240.
    EXPECT_EQ(r->totalEpiloguePCM(), 40u);
    EXPECT_EQ(r->currentACM(), 0u);
    EXPECT_DOUBLE_EQ(r->pct(), 120.0 / 240.0);
}

// Turning looping off is enough to have the last entry's epilogue played, with no request. It
// becomes part of the whole: 100 + 100 + 50 frames, so a pull of 210 ends 10 frames into fin.
TEST(SamplePump, NotLoopingTheFinalEpilogueFollowsTheLastEntry) {
    Harness h;
    Files f;
    Recorder rec;
    auto a = f.add("a", 100, 1);
    auto b = f.add("b", 100, 2);
    auto fin = f.add("fin", 50, 3);
    std::unique_ptr<ACMRenderer> r =
        ACMRenderer::initWithPlaylist({a, b}, std::vector<std::string>{f.missing("n"), fin});
    ASSERT_TRUE(r);
    r->start();
    r->setDelegate(&rec);
    r->setDoesLoop(false);
    EXPECT_EQ(r->epilogueState(), EpilogueAtEnd);
    EXPECT_DOUBLE_EQ(r->pct(), 0.0);
    h.deliver();

    h.output().pull(210);
    EXPECT_EQ(r->epilogueState(), EpiloguePlaying);
    EXPECT_EQ(r->totalEpiloguePCMPlayed(), 10u);
    EXPECT_DOUBLE_EQ(r->pct(), 210.0 / 250.0);
    // The seek leaves the epilogue half way, so the state must go back to waiting for the end and
    // the whole playlist, fin included, must play once more.
    r->gotoPct(0);
    h.deliver();
    // State changes are not merged as progress is: the two made since the last delivery both
    // arrive.
    ASSERT_EQ(rec.states.size(), 3u); // at end, playing, at end again after the seek

    h.output().pull(300);
    EXPECT_TRUE(holds(h.output(), 0, f.clip(a), 0, 100));
    EXPECT_TRUE(holds(h.output(), 100, f.clip(b), 0, 100));
    EXPECT_TRUE(holds(h.output(), 200, f.clip(fin), 0, 50));
    EXPECT_TRUE(silent(h.output(), 250, 50));
    h.deliver();
    EXPECT_EQ(rec.finished, 1);
    EXPECT_EQ(r->epilogueState(), EpilogueAtEnd);
    // Two more for the second pass: playing, then at end again, since looping is still off.
    EXPECT_EQ(rec.states.size(), 5u);
}

TEST(SamplePump, MonoGoesToBothChannels) {
    Harness h;
    Files f;
    auto m = f.add("m.wav", 300, 5, 1);
    std::unique_ptr<ACMRenderer> r = ACMRenderer::initWithPlaylist({m});
    ASSERT_TRUE(r);
    r->start();
    // The renderer reports the channels of its source, not the two that the output always gets.
    EXPECT_EQ(r->channels(), 1u);
    h.output().pull(300);
    EXPECT_TRUE(holds(h.output(), 0, f.clip(m), 0, 300));
    EXPECT_EQ(h.output().left(), h.output().right());
}

TEST(SamplePump, SamplesAreScaledBy32767AndTheGain) {
    Harness h;
    Files f;
    // Three stereo frames with both ends of the 16-bit range, zero and the smallest negative
    // value, where a wrong scale or a clipped sample would show.
    Clip clip{{32767, -32768, 16384, -1, 0, 1234}, 2};
    auto path = f.add("s.acm", clip);
    std::unique_ptr<ACMRenderer> r = ACMRenderer::initWithPlaylist({path});
    ASSERT_TRUE(r);
    r->start();
    EXPECT_EQ(r->amp(), 0.5);

    struct {
        // Gains outside 0 to 1 are brought to the nearer end, and NaN, which compares false with
        // everything, has to become 0.
        double set, stored;
    } gains[] = {{1.0, 1.0},  {0.5, 0.5},   {1.7, 1.0},
                 {-1.0, 0.0}, {0.25, 0.25}, {std::nan(""), 0.0}};
    for (auto g : gains) {
        r->setAmp(g.set);
        EXPECT_EQ(r->amp(), g.stored);
        // The one rule every holder of a volume follows.
        EXPECT_EQ(ACMRenderer::clampAmp(g.set), g.stored);
        // The seek does two things: it goes back to the first frame, and it takes the voice out of
        // the mix and in again, so the new gain holds from the first frame. Without it the change
        // would ramp over the buffer and the exact comparison below would fail.
        r->gotoPct(0);
        h.output().pull(3);
        EXPECT_TRUE(holds(h.output(), 0, clip, 0, 3, g.stored)) << "gain " << g.set;
    }
    r->setAmp(1.0);
    r->gotoPct(0);
    h.output().pull(3);
    EXPECT_EQ(h.output().left()[0], 1.0f);
    EXPECT_EQ(h.output().right()[0], -32768.0f / 32767.0f);
    // The divisor is 32767, so -32768 gives slightly less than -1 and must reach the output
    // unclipped.
    EXPECT_LT(h.output().right()[0], -1.0f);
}

TEST(SamplePump, ProgressIsNotedOncePerPullAndCoalesced) {
    Harness h;
    Files f;
    Recorder rec;
    std::unique_ptr<ACMRenderer> r = ACMRenderer::initWithPlaylist({f.add("a", 1000, 1)});
    ASSERT_TRUE(r);
    r->start();
    h.output().pull(10); // no delegate: nothing noted
    r->setDelegate(&rec);
    h.deliver();
    EXPECT_EQ(rec.progress, 0);
    // Two pulls before one delivery make a single call; a delivery with nothing new since makes
    // none.
    h.output().pull(10);
    h.output().pull(10);
    h.deliver();
    EXPECT_EQ(rec.progress, 1);
    h.deliver();
    EXPECT_EQ(rec.progress, 1);
    h.output().pull(10);
    h.deliver();
    EXPECT_EQ(rec.progress, 2);
}

TEST(SamplePump, ASourceThatStopsShortEndsAndPlayMovesOn) {
    Harness h;
    Files f;
    Recorder rec;
    Clip whole = makeClip(1000, 2, 1);
    std::vector<uint8_t> bytes = support::encodeLosslessACM(whole.samples, 2, 22050, false, 64);
    bytes.resize(bytes.size() / 2);
    // Written past add(), so the file has no entry in the clips and f.clip(cut) would throw; the
    // checks compare with whole instead.
    std::string cut = f.dir.write("cut.acm", bytes);
    auto b = f.add("b.acm", 500, 2);

    // Measured rather than assumed, and then required to lie between 0 and 1000, so that the cut
    // surely falls inside the sound.
    uint64_t decodable = 0; // what the cut file yields on its own
    {
        auto source = sources::open(cut);
        ASSERT_TRUE(source);
        // Room for 1024 frames of two channels, as readFrames counts frames and not samples.
        std::vector<int16_t> buffer(2048);
        size_t got;
        while ((got = source->readFrames(buffer.data(), 1024)) > 0) decodable += got;
        // The source still claims more than it gave, so the pump has to go by what a read returns
        // and not by the total.
        ASSERT_LT(source->PCMTell(), source->PCMTotal());
    }
    ASSERT_GT(decodable, 0u);
    ASSERT_LT(decodable, 1000u);

    std::unique_ptr<ACMRenderer> r = ACMRenderer::initWithPlaylist({cut, b});
    ASSERT_TRUE(r);
    r->start();
    r->setDelegate(&rec);
    h.output().pull(static_cast<uint32_t>(decodable + 600));
    EXPECT_TRUE(holds(h.output(), 0, whole, 0, decodable));
    EXPECT_TRUE(holds(h.output(), decodable, f.clip(b), 0, 500));
    EXPECT_TRUE(silent(h.output(), decodable + 500, 100));
    h.deliver();
    EXPECT_EQ(rec.finished, 1);
}

// A plain ACM stream of one value and one header channel decodes as stereo: no whole frame.
std::string writeEmpty(Files &f, const std::string &name) {
    // Not through add(), which would give a clip of one channel the WAVC layout.
    return f.dir.write(name, support::encodeLosslessACM({5}, 1, 22050));
}

// With a total of 0 frames every fraction would be 0 / 0, so each has to come out as a number.
TEST(SamplePump, PlaylistsOfEmptySourcesHaveNoExtentAndNeverSpin) {
    Harness h;
    Files f;
    Recorder rec;
    auto e1 = writeEmpty(f, "e1.acm");
    auto e2 = writeEmpty(f, "e2.acm");
    std::unique_ptr<ACMRenderer> r =
        ACMRenderer::initWithPlaylist({e1, e2}, std::vector<std::string>{e1, e2});
    ASSERT_TRUE(r);
    r->start();
    ASSERT_EQ(r->totalPCM(), 0u);
    r->setDelegate(&rec);
    r->setDoesLoop(false);
    EXPECT_EQ(r->pct(), 0.0);
    r->setLoopIndex(1);
    EXPECT_EQ(r->loopPct(), 0.0);
    double start = -1, end = -1, delta = -1;
    r->getEpilogueStartPct(&start, &end, &delta);
    EXPECT_FALSE(std::isnan(start) || std::isnan(end) || std::isnan(delta));

    h.output().pull(100); // not looping: play ends
    EXPECT_TRUE(silent(h.output(), 0, 100));
    h.deliver();
    EXPECT_EQ(rec.finished, 1);

    r->setDoesLoop(true);
    // No entry or epilogue ever gives a frame, so going round until the buffer is full would never
    // return.
    h.output().pull(100); // looping: returns silence instead of cycling for ever
    EXPECT_TRUE(silent(h.output(), 0, 100));
    EXPECT_EQ(r->pct(), 0.0);
}

TEST(SamplePump, StartStopAndSeekKeepTheOneOutputOpen) {
    Harness h;
    Files f;
    std::unique_ptr<ACMRenderer> r = ACMRenderer::initWithPlaylist({f.add("a", 100, 1)});
    ASSERT_TRUE(r);
    EXPECT_FALSE(r->playing());
    r->stop();
    EXPECT_FALSE(r->playing());
    EXPECT_TRUE(h.outputs.empty()) << "nothing opens an output before a start";
    r->start();
    EXPECT_TRUE(r->playing());
    EXPECT_TRUE(h.output().started());
    // A seek restores what it found: playing here, and stopped further down, where the output must
    // not start again.
    r->gotoPct(0.5); // the voice leaves the mix around the move, and comes back
    EXPECT_TRUE(h.output().started());
    EXPECT_TRUE(r->playing());
    r->start();
    EXPECT_TRUE(r->playing());
    r->stop();
    EXPECT_FALSE(r->playing());
    EXPECT_FALSE(h.output().started()) << "nothing sounds: the output rests";
    const uint64_t played = r->totalPCMPlayed();
    // The output can still be pulled by hand after it was stopped, which shows that the renderer
    // neither sounds nor moves its position.
    h.output().pull(64);
    EXPECT_TRUE(silent(h.output(), 0, 64)) << "a stop takes effect with the next buffer";
    EXPECT_EQ(r->totalPCMPlayed(), played);
    r->gotoPct(0); // stopped: stays stopped
    EXPECT_FALSE(h.output().started());
    r->start();
    EXPECT_EQ(h.outputs.size(), 1u) << "pausing, resuming and seeking open no other output";
    EXPECT_TRUE(h.output().isOpen());
}

TEST(SamplePump, OutputOpenedAtTheRateOfTheLastFileThatOpened) {
    Harness h;
    Files f;
    auto a = f.add("a", makeClip(100, 2, 1), 22050);
    auto b = f.add("b", makeClip(100, 2, 2), 44100);
    // The missing file comes last but never opens, so b, not the end of the list, decides the
    // rate.
    std::unique_ptr<ACMRenderer> r = ACMRenderer::initWithPlaylist({a, b, f.missing("gone")});
    ASSERT_TRUE(r);
    r->start();
    EXPECT_EQ(h.output().rate(), 44100.0);
    EXPECT_EQ(r->rate(), 44100u);
}

TEST(SamplePump, AnOutputThatCannotBeSetUpLeavesTheRendererStopped) {
    Harness h(4096, "no device here");
    Files f;
    LogCapture logs;
    auto a = f.add("a", 100, 1);
    std::unique_ptr<ACMRenderer> r = ACMRenderer::initWithPlaylist({a});
    ASSERT_TRUE(r) << "a renderer needs no output until it plays";
    base::Status started = r->start();
    ASSERT_FALSE(started);
    EXPECT_EQ(started.failure().reason, "no device here");
    EXPECT_FALSE(r->playing());
    EXPECT_EQ(logs.exact("WARNING: can't play at 22050 Hz: no device here"), 1u);
    // A renderer made from bytes in memory must fail in the same way as one made from a path, with
    // its own log line: the count goes from 1 to 2.
    std::unique_ptr<ACMRenderer> memory =
        ACMRenderer::initWithData(base::makeBytes(*base::readFile(a)));
    ASSERT_TRUE(memory);
    EXPECT_FALSE(memory->start());
    EXPECT_FALSE(memory->playing());
    EXPECT_EQ(logs.exact("WARNING: can't play at 22050 Hz: no device here"), 2u);
}

} // namespace
