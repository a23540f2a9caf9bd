// The playlist renderer: construction, epilogue states, positions, copying and notifications.

#include "sources/open.h"
#include "tests/playback/playback_fixture.h"

#include <gtest/gtest.h>

#include <functional>
#include <sys/inotify.h>
#include <unistd.h>

using namespace playtest;

namespace {

// Epilogues pair with the files by position in the lists as given. With b missing, c must keep pc:
// dropping b before pairing would hand it pb. The whole is 100 + 300 = 400 frames, with no
// epilogue in it.
TEST(Renderer, AMissingFileIsLeftOutAndTheOthersKeepTheirEpilogues) {
    Harness h;
    Files f;
    LogCapture logs;
    auto a = f.add("a", 100, 1);
    auto b = f.missing("b.acm");
    auto c = f.add("c", 300, 3);
    auto pa = f.add("pa", 20, 4), pb = f.add("pb", 30, 5), pc = f.add("pc", 40, 6);
    std::unique_ptr<ACMRenderer> r =
        ACMRenderer::initWithPlaylist({a, b, c}, std::vector<std::string>{pa, pb, pc});
    ASSERT_TRUE(r);
    r->start();
    EXPECT_EQ(logs.exact("WARNING: can't find acm file named " + b), 1u);
    EXPECT_EQ(r->totalPCM(), 400u);
    EXPECT_DOUBLE_EQ(r->seconds(), sources::open(a)->timeTotal() + sources::open(c)->timeTotal());

    r->setDoesLoop(true);
    // All 100 frames of a and the first 50 of c, with no gap where b would have stood.
    h.output().pull(150);
    EXPECT_TRUE(holds(h.output(), 0, f.clip(a), 0, 100));
    EXPECT_TRUE(holds(h.output(), 100, f.clip(c), 0, 50));
    r->doEpilogue(true); // during c, whose own epilogue is pc
    h.output().pull(300);
    EXPECT_TRUE(holds(h.output(), 0, f.clip(c), 50, 250));
    EXPECT_TRUE(holds(h.output(), 250, f.clip(pc), 0, 40));
}

TEST(Renderer, NoFileThatOpensYieldsNoRenderer) {
    Harness h;
    Files f;
    LogCapture logs;
    EXPECT_FALSE(ACMRenderer::initWithPlaylist({f.missing("x"), f.missing("y")}));
    EXPECT_EQ(logs.exact("WARNING: can't find acm file named " + f.missing("x")), 1u);
    EXPECT_EQ(logs.exact("WARNING: can't find acm file named " + f.missing("y")), 1u);
    EXPECT_TRUE(h.outputs.empty());
}

TEST(Renderer, InMemorySoundPlaysAndBadBytesYieldNothing) {
    Harness h;
    Files f;
    LogCapture logs;
    Clip clip = makeClip(200, 2, 7);
    std::unique_ptr<ACMRenderer> r = ACMRenderer::initWithData(
        base::makeBytes(support::encodeLosslessACM(clip.samples, 2, 22050)));
    ASSERT_TRUE(r);
    r->start();
    EXPECT_EQ(r->totalPCM(), 200u);
    h.output().pull(200);
    EXPECT_TRUE(holds(h.output(), 0, clip, 0, 200));

    // Five bytes that are no ACM stream give a null result and one warning, not a renderer that
    // fails later.
    EXPECT_FALSE(ACMRenderer::initWithData(base::makeBytes({1, 2, 3, 4, 5})));
    EXPECT_EQ(logs.count("WARNING: can't load ACM data"), 1u);
}

// Counts the opens of one file while it lives.
class OpenCounter {
public:
    // Add the file before making the counter: the watch sees only opens after it is set, so
    // writing the file is not counted. Nonblocking, so that the read in opens fails when the queue
    // is empty and ends the loop.
    explicit OpenCounter(const std::string &path)
        : _fd(inotify_init1(IN_NONBLOCK | IN_CLOEXEC)),
          _watch(inotify_add_watch(_fd, path.c_str(), IN_OPEN)) {}
    ~OpenCounter() { close(_fd); }
    // Drains the queue, so each call returns the opens since the call before.
    size_t opens() {
        size_t n = 0;
        alignas(inotify_event) char events[4096];
        for (ssize_t got; (got = read(_fd, events, sizeof events)) > 0;)
            for (ssize_t at = 0; at < got;) {
                const auto *event = reinterpret_cast<const inotify_event *>(events + at);
                n += event->wd == _watch && (event->mask & IN_OPEN);
                // Events vary in size: a fixed header and len bytes of name.
                at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
            }
        return n;
    }
    bool watching() const { return _fd >= 0 && _watch >= 0; }

private:
    int _fd;
    int _watch;
};

// Entries 0 and 1 name one epilogue, entries 2 and 3 one missing file. The shared file must be
// opened once, counted over both construction and start, while the warning comes once for each
// entry that names the missing one, here twice.
TEST(Renderer, EpiloguesOfOnePathShareOneSource) {
    Harness h;
    Files f;
    LogCapture logs;
    std::vector<std::string> files;
    for (int i = 0; i < 4; ++i) files.push_back(f.add("e" + std::to_string(i), 100, i));
    auto shared = f.add("shared", 50, 8);
    auto gone = f.missing("gone.acm");
    OpenCounter counter(shared);
    ASSERT_TRUE(counter.watching());
    auto r =
        ACMRenderer::initWithPlaylist(files, std::vector<std::string>{shared, shared, gone, gone});
    ASSERT_TRUE(r);
    r->start();
    EXPECT_EQ(counter.opens(), 1u);
    EXPECT_EQ(logs.count("WARNING: can't find epilogue named " + gone +
                         "; the entries that name it have none"),
              2u);

    r->setDoesLoop(true);
    r->doEpilogue(true);
    h.output().pull(150);
    EXPECT_TRUE(holds(h.output(), 100, f.clip(shared), 0, 50));
}

TEST(Renderer, ATildeInAnEpiloguePathIsTheHomeDirectory) {
    Harness h;
    Files f;
    auto a = f.add("a", 100, 1);
    auto p = f.add("p", 30, 2);
    const char *home = std::getenv("HOME");
    // Copied, because setenv may overwrite or free what getenv returned.
    std::string saved = home ? home : "";
    setenv("HOME", f.dir.path().c_str(), 1);
    std::unique_ptr<ACMRenderer> r =
        ACMRenderer::initWithPlaylist({a}, std::vector<std::string>{"~/p"});
    // Restored before the first assertion, since a failed ASSERT_TRUE returns at once and would
    // leave HOME changed for later tests. A HOME that was unset is unset again, not made empty.
    if (home)
        setenv("HOME", saved.c_str(), 1);
    else
        unsetenv("HOME");
    ASSERT_TRUE(r);
    r->start();
    r->doEpilogue(true);
    h.output().pull(130);
    EXPECT_TRUE(holds(h.output(), 100, f.clip(p), 0, 30));
}

// Each step: an action, then the state and the number of notifications so far.
struct Step {
    const char *what;
    std::function<void(ACMRenderer &, support::ManualAudioOutput &)> act;
    int32_t state;
    size_t notifications;
};

// The steps run in order on one renderer, so each starts in the state the last one left. The
// notification count is a running total: a step that leaves the state as it was must leave the
// count too.
TEST(Renderer, EpilogueStateTransitionsNotifyOncePerChange) {
    Harness h;
    Files f;
    Recorder rec;
    std::vector<std::string> files, epilogues;
    for (int i = 0; i < 3; ++i) {
        files.push_back(f.add("e" + std::to_string(i), 100, i));
        epilogues.push_back(f.add("p" + std::to_string(i), 30, 10 + i));
    }
    std::unique_ptr<ACMRenderer> r = ACMRenderer::initWithPlaylist(files, epilogues);
    ASSERT_TRUE(r);
    r->start();
    r->setDelegate(&rec);
    // Not at-end, although a new renderer does not loop: constructing and starting it leave the
    // state at none.
    EXPECT_EQ(r->epilogueState(), EpilogueNone);

    auto loop = [](bool on) { return [on](ACMRenderer &r, auto &) { r.setDoesLoop(on); }; };
    auto ending = [](bool on) { return [on](ACMRenderer &r, auto &) { r.doEpilogue(on); }; };
    auto go = [](double x) { return [x](ACMRenderer &r, auto &) { r.gotoPct(x); }; };
    auto pull = [](uint32_t n) { return [n](ACMRenderer &, auto &out) { out.pull(n); }; };
    // Entries are 100 frames, epilogues 30. The pull of 110 stands 10 frames into entry 0's
    // epilogue, and the next 100 cover its last 20 and end play. After the rewind, 310 runs
    // through all three entries and 10 frames of the last epilogue.
    const Step steps[] = {
        {"loop off", loop(false), EpilogueAtEnd, 1},
        {"loop off again", loop(false), EpilogueAtEnd, 1},
        {"ending on", ending(true), EpilogueWillPlay, 2},
        {"ending on again", ending(true), EpilogueWillPlay, 2},
        {"loop off while requested", loop(false), EpilogueWillPlay, 2},
        {"ending off, not looping", ending(false), EpilogueAtEnd, 3},
        {"loop on from at-end", loop(true), EpilogueNone, 4},
        {"ending on", ending(true), EpilogueWillPlay, 5},
        {"loop on from will-play", loop(true), EpilogueNone, 6},
        {"ending off while looping", ending(false), EpilogueNone, 6},
        {"loop off", loop(false), EpilogueAtEnd, 7},
        {"seek, not looping", go(0.0), EpilogueAtEnd, 7},
        {"loop on", loop(true), EpilogueNone, 8},
        {"seek, looping", go(0.0), EpilogueNone, 8},
        {"ending on", ending(true), EpilogueWillPlay, 9},
        {"entry 0 ends into its epilogue", pull(110), EpiloguePlaying, 10},
        {"ending on while playing one", ending(true), EpiloguePlaying, 10},
        {"the epilogue ends", pull(100), EpilogueNone, 11},
        {"loop off", loop(false), EpilogueAtEnd, 12},
        {"play has ended: a pull plays nothing", pull(50), EpilogueAtEnd, 12},
        {"rewind", go(0.0), EpilogueAtEnd, 12},
        {"last entry ends into the final one", pull(310), EpiloguePlaying, 13},
        {"loop off while it plays", loop(false), EpilogueAtEnd, 14},
    };
    for (const Step &s : steps) {
        s.act(*r, h.output());
        // The recorder hears nothing until delivery, so each step is delivered before it is
        // checked.
        h.deliver();
        EXPECT_EQ(r->epilogueState(), s.state) << s.what;
        EXPECT_EQ(rec.states.size(), s.notifications) << s.what;
        if (!rec.states.empty()) {
            EXPECT_EQ(rec.states.back(), s.state) << s.what;
        }
    }
}

// An absent list and an empty one must act alike. The calls are ones that can change the state
// when there are epilogues; here nothing is notified, and the range is start 0, end 0, delta 1.
TEST(Renderer, WithoutAnEpilogueListTheStateStaysNone) {
    Harness h;
    Files f;
    Recorder rec;
    for (auto epilogues : {std::optional<std::vector<std::string>>{},
                           std::optional<std::vector<std::string>>{std::vector<std::string>{}}}) {
        std::unique_ptr<ACMRenderer> r =
            ACMRenderer::initWithPlaylist({f.add("a", 100, 1)}, epilogues);
        ASSERT_TRUE(r);
        r->setDelegate(&rec);
        r->doEpilogue(true);
        r->setDoesLoop(false);
        r->gotoPct(0.5);
        h.deliver();
        EXPECT_EQ(r->epilogueState(), EpilogueNone);
        double start, end, delta;
        r->getEpilogueStartPct(&start, &end, &delta);
        EXPECT_EQ(start, 0.0);
        EXPECT_EQ(end, 0.0);
        EXPECT_EQ(delta, 1.0);
    }
    EXPECT_TRUE(rec.states.empty());
}

// delta is the share of the whole that the entries take; the whole counts the entries and the one
// epilogue that is due, if any.
struct RangeCase {
    const char *name;
    uint64_t firstEpilogue; // frames of entry 0's epilogue; 0 for none
    bool loops;
    bool request;
    uint32_t pullFirst;
    double start, end, delta;
};

class EpilogueRange : public ::testing::TestWithParam<RangeCase> {};

TEST_P(EpilogueRange, RunsFromTheOwningEntrysEndToTheEpiloguesEnd) {
    const RangeCase &c = GetParam();
    Harness h;
    Files f;
    std::vector<std::string> files{f.add("a", 100, 1), f.add("b", 200, 2), f.add("c", 300, 3)};
    std::vector<std::string> epilogues{c.firstEpilogue ? f.add("pa", c.firstEpilogue, 4)
                                                       : f.missing("n"),
                                       f.missing("n"), f.add("fin", 100, 5)};
    std::unique_ptr<ACMRenderer> r = ACMRenderer::initWithPlaylist(files, epilogues);
    ASSERT_TRUE(r);
    r->start();
    r->setDoesLoop(c.loops);
    if (c.pullFirst) h.output().pull(c.pullFirst);
    // Asked for after the pull, so it applies to the entry then playing.
    if (c.request) r->doEpilogue(true);
    // Values no case expects, so an out-parameter left unwritten fails.
    double start = -1, end = -1, delta = -1;
    r->getEpilogueStartPct(&start, &end, &delta);
    EXPECT_DOUBLE_EQ(start, c.start);
    EXPECT_DOUBLE_EQ(end, c.end);
    EXPECT_DOUBLE_EQ(delta, c.delta);
    r->getEpilogueStartPct(nullptr, nullptr, nullptr); // absent out-parameters are fine
}

// The entries make 100 + 200 + 300 = 600 frames and the final epilogue 100, so at the end the
// range is 600/700 to 1. A request during entry 0 counts its 50-frame epilogue instead: 650 in
// all, from 100/650 to 150/650. After 150 frames play is in entry 1, which has no epilogue, so the
// request falls to the final one.
INSTANTIATE_TEST_SUITE_P(
    Cases, EpilogueRange,
    ::testing::Values(RangeCase{"AtEnd", 0, false, false, 0, 600.0 / 700, 1.0, 600.0 / 700},
                      RangeCase{"AtEndIgnoresEarlierEpilogues", 50, false, false, 0, 600.0 / 700,
                                1.0, 600.0 / 700},
                      RangeCase{"NoneWhileLooping", 50, true, false, 0, 0.0, 0.0, 1.0},
                      RangeCase{"RequestedOnCurrentEntry", 50, true, true, 0, 100.0 / 650,
                                150.0 / 650, 600.0 / 650},
                      RangeCase{"RequestedPastIt", 50, true, true, 150, 600.0 / 700, 1.0,
                                600.0 / 700}),
    [](const auto &info) { return std::string(info.param.name); });

struct SeekCase {
    const char *name;
    double pct;
    uint64_t current, played;
    int nextEntry; // the entry the next pull reads from, -1 when play ends
    uint64_t nextFrame;
};

class Seek : public ::testing::TestWithParam<SeekCase> {};

// The target is pct, held to 0..1, times 400 frames. 0.5 is frame 200, which is frame 100 of entry
// 1. 0.25 is frame 100, exactly the end of entry 0: that entry stays current, yet the next pull
// starts entry 1 at frame 0.
TEST_P(Seek, ClampsAndLandsOnTheEntryThatHoldsTheTarget) {
    const SeekCase &c = GetParam();
    Harness h;
    Files f;
    Recorder rec;
    std::vector<std::string> files{f.add("a", 100, 1), f.add("b", 300, 2)};
    std::unique_ptr<ACMRenderer> r = ACMRenderer::initWithPlaylist(files);
    ASSERT_TRUE(r);
    r->start();
    r->setDelegate(&rec);
    h.output().pull(250); // start from somewhere else
    r->gotoPct(c.pct);
    EXPECT_EQ(r->currentACM(), c.current);
    EXPECT_EQ(r->totalPCMPlayed(), c.played);
    EXPECT_DOUBLE_EQ(r->pct(), c.played / 400.0);
    h.output().pull(10);
    h.deliver();
    // A seek to the end plays nothing more, but the end is still reported, once.
    if (c.nextEntry < 0) {
        EXPECT_TRUE(silent(h.output(), 0, 10));
        EXPECT_EQ(rec.finished, 1);
    } else {
        EXPECT_TRUE(holds(h.output(), 0, f.clip(files[c.nextEntry]), c.nextFrame, 10));
        EXPECT_EQ(rec.finished, 0);
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, Seek,
                         ::testing::Values(SeekCase{"Start", 0.0, 0, 0, 0, 0},
                                           SeekCase{"BelowZero", -0.5, 0, 0, 0, 0},
                                           SeekCase{"EndOfFirstEntry", 0.25, 0, 100, 1, 0},
                                           SeekCase{"InsideSecond", 0.5, 1, 200, 1, 100},
                                           SeekCase{"End", 1.0, 1, 400, -1, 0},
                                           SeekCase{"AboveOne", 2.0, 1, 400, -1, 0}),
                         [](const auto &info) { return std::string(info.param.name); });

// Found by fuzz_export: a seek in a damaged stream stops at the damaged block, while reading
// goes on after it. The position counted the target the seek missed, and the frames read after
// it then carried the position past the whole.
TEST(Renderer, ASeekThatStopsShortCountsWhereItLanded) {
    Harness h;
    Files f;
    support::ACMFile damaged;
    // One column by 64 rows, so a block holds 64 values, or 32 stereo frames.
    damaged.header.colShift = 0;
    damaged.header.rowCount = 64;
    damaged.header.valueTotal = 4 * 64; // 128 stereo frames in four blocks
    const support::ACMBlock zeros{0, 0, {support::ACMColumn{0, {}}}};
    const support::ACMBlock corrupt{0, 0, {support::ACMColumn{25, {}}}}; // no unpacker
    // Five blocks where valueTotal needs four, so the four good ones alone can still fill the 256
    // values when the corrupt one yields nothing.
    damaged.blocks = {zeros, corrupt, zeros, zeros, zeros};
    auto r =
        ACMRenderer::initWithPlaylist({f.dir.write("damaged.acm", support::writeACM(damaged))});
    ASSERT_TRUE(r);
    r->start();
    // Aims at frame 128, past the corrupt second block, so it must stop short.
    r->gotoPct(1.0);
    const uint64_t landed = r->totalPCMPlayed();
    EXPECT_LT(landed, 128u);
    // Twice the whole, so that reading runs as far as the stream allows; the position may then
    // reach 128 but not pass it.
    h.output().pull(256);
    EXPECT_GT(r->totalPCMPlayed(), landed);
    EXPECT_LE(r->totalPCMPlayed(), 128u);
    EXPECT_LE(r->pct(), 1.0);
}

// The sources cannot be placed inside the final epilogue, so the whole playlist counts as played
// and the last entry stands at its end: the epilogue follows at once. (Found by fuzz_export:
// leaving the sources where they were played them on from there, counted past the whole.)
TEST(Renderer, ASeekIntoTheCountedFinalEpiloguePlaysItNext) {
    Harness h;
    Files f;
    Recorder rec;
    const std::string fin = f.add("fin", 100, 3);
    std::unique_ptr<ACMRenderer> r = ACMRenderer::initWithPlaylist(
        {f.add("a", 100, 1), f.add("b", 300, 2)}, std::vector<std::string>{f.missing("n"), fin});
    ASSERT_TRUE(r);
    r->setDelegate(&rec);
    r->start();
    // Puts the state at at-end, which brings the final epilogue's 100 frames into the whole: 400 +
    // 100 = 500.
    r->setDoesLoop(false);
    h.output().pull(50);
    r->gotoPct(0.9); // frame 450 of 500: inside the final epilogue's share
    EXPECT_EQ(r->epilogueState(), EpilogueAtEnd);
    EXPECT_EQ(r->totalPCMPlayed(), 400u);
    EXPECT_EQ(r->currentACM(), 1u);
    EXPECT_DOUBLE_EQ(r->pct(), 400.0 / 500.0);
    // Takes exactly the epilogue's 100 frames, so the state still reads playing and pct is
    // 500/500.
    h.output().pull(100);
    EXPECT_TRUE(holds(h.output(), 0, f.clip(fin), 0, 100));
    EXPECT_EQ(r->epilogueState(), EpiloguePlaying);
    EXPECT_DOUBLE_EQ(r->pct(), 1.0);
    h.output().pull(50);
    EXPECT_TRUE(silent(h.output(), 0, 50));
    h.deliver();
    EXPECT_EQ(rec.finished, 1);
}

// The settings are moved from their defaults and play is taken into entry 1 first, so a value
// carried over to the copy would show.
TEST(Renderer, ACopyStartsFreshAndTouchesNoOutput) {
    Harness h;
    Files f;
    Recorder rec;
    std::vector<std::string> files{f.add("a", 100, 1), f.add("b", 200, 2)};
    std::unique_ptr<ACMRenderer> r = ACMRenderer::initWithPlaylist(
        files, std::vector<std::string>{f.add("pa", 30, 3), f.add("pb", 40, 4)});
    ASSERT_TRUE(r);
    r->start();
    r->setDelegate(&rec);
    r->setAmp(0.9);
    r->setDoesLoop(true);
    r->setLoopIndex(1);
    h.output().pull(150);
    r->doEpilogue(true);

    std::unique_ptr<ACMRenderer> copy = r->copy();
    ASSERT_TRUE(copy);
    EXPECT_EQ(h.outputs.size(), 1u) << "the copy opens no output of its own";
    EXPECT_EQ(copy->delegate(), nullptr);
    EXPECT_EQ(copy->amp(), 0.5);
    EXPECT_FALSE(copy->loops());
    EXPECT_FALSE(copy->playing());
    EXPECT_EQ(copy->loopIndex(), 0u);
    EXPECT_EQ(copy->epilogueState(), EpilogueNone);
    EXPECT_EQ(copy->pct(), 0.0);
    EXPECT_EQ(copy->seconds(), r->seconds());
    // Both would sound through the one output; r has to be silent for the samples to match the
    // copy's alone.
    r->stop();
    copy->start();
    h.output().pull(100);
    EXPECT_TRUE(holds(h.output(), 0, f.clip(files[0]), 0, 100));
    // With no voice sounding, the next start may set the output to another rate, here 8000.
    copy->stop();

    Clip clip = makeClip(80, 2, 6);
    std::unique_ptr<ACMRenderer> memory = ACMRenderer::initWithData(
        base::makeBytes(support::encodeLosslessACM(clip.samples, 2, 8000)));
    ASSERT_TRUE(memory);
    // The original is never started: the copy must be able to play the bytes by itself, from the
    // first frame.
    std::unique_ptr<ACMRenderer> memoryCopy = memory->copy();
    ASSERT_TRUE(memoryCopy);
    memoryCopy->start();
    EXPECT_EQ(h.output().rate(), 8000.0) << "nothing sounded: the output took the new rate";
    h.output().pull(80);
    EXPECT_TRUE(holds(h.output(), 0, clip, 0, 80));
}

// Three cases, each with notifications queued before the receiver goes: the delegate cleared, the
// renderer destroyed, and the renderer destroyed from inside a delivery.
TEST(Renderer, NotificationsNeverReachAGoneRendererOrAClearedDelegate) {
    Harness h;
    Files f;
    Recorder rec;
    auto path = f.add("a", 100, 1);
    std::unique_ptr<ACMRenderer> r =
        ACMRenderer::initWithPlaylist({path}, std::vector<std::string>{path});
    ASSERT_TRUE(r);
    r->start();
    r->setDelegate(&rec);
    r->doEpilogue(true);
    h.output().pull(10);
    r->setDelegate(nullptr); // the delegate is read when the notifications are delivered
    h.deliver();
    EXPECT_EQ(rec.progress + rec.states.size(), 0u);

    r->setDelegate(&rec);
    r->doEpilogue(false);
    // 90 frames are left of the entry and 100 of the epilogue, so 200 reach the end.
    h.output().pull(200); // a change, the epilogue, the end and progress
    r.reset();
    h.deliver();
    EXPECT_EQ(rec.progress + rec.finished + rec.states.size(), 0u);

    // A delegate that ends its renderer hears nothing more of it in that delivery.
    struct Ender : Recorder {
        std::unique_ptr<ACMRenderer> owned;
        void acmEpilogueStateChanged(ACMRenderer *r) override {
            // Recorded first: r dangles after the reset.
            Recorder::acmEpilogueStateChanged(r);
            owned.reset();
        }
    } ender;
    ender.owned = ACMRenderer::initWithPlaylist({path}, std::vector<std::string>{path});
    ASSERT_TRUE(ender.owned);
    ender.owned->setDelegate(&ender);
    ender.owned->doEpilogue(true);
    // A second change, to at-end, waits behind the first, and the pull adds progress. Delivering
    // the first destroys the renderer, so neither of the others may arrive.
    ender.owned->doEpilogue(false);
    h.output().pull(10);
    h.deliver();
    EXPECT_EQ(ender.states.size(), 1u);
    EXPECT_EQ(ender.progress, 0);
}

} // namespace
