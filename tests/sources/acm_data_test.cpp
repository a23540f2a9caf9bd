// Building sources: the input's kind decides which decoder is asked, and what is logged when none
// takes it.

#include "acm/acm.h"
#include "sources/acm_data.h"
#include "sources/index_filler.h"
#include "sources/kind.h"
#include "sources/open.h"
#include "sources/vorbis_data.h"
#include "tests/sources/source_fixtures.h"
#include "tests/support/acm_writer.h"
#include "tests/support/temp_dir.h"
#include "tests/support/vorbis_writer.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>

using ::testing::ElementsAre;
using ::testing::MatchesRegex;

namespace {

// MatchesRegex tests the whole line, so the dot and parentheses of the message are escaped. The
// digits of the error code are left open: any negative number passes.
const char *const kVorbisRefusal =
    "Input does not appear to be an Ogg bitstream \\(err -[0-9]+\\)\\.";

// An empty log is part of the check: once the Vorbis decoder takes the file, the ACM decoder must
// not be tried and leave a warning behind.
TEST(ACMDataBuild, OggPathBecomesVorbisWithoutAnACMMessage) {
    support::TempDir dir;
    const auto pcm = support::makeSignal(support::Signal::Tone, 44100, 1, 5000);
    const std::string path = support::writeVorbisFile(dir, "music.ogg", pcm);
    fixtures::LogCapture log;
    auto source = sources::open(path);
    ASSERT_TRUE(source);
    // Casting the address rather than the reference makes a wrong type come back as null, which
    // fails this check; a reference cast would throw.
    EXPECT_NE(dynamic_cast<ACMVorbisData *>(&*source), nullptr);
    EXPECT_EQ(source->rate(), 44100u);
    EXPECT_EQ(source->channels(), 1u);
    EXPECT_THAT(log.lines(), ElementsAre());
}

// The same plain stereo ACM goes in once as a file and once as a buffer. Neither way may log a
// Vorbis refusal, so its first bytes must lead straight to the ACM decoder.
TEST(ACMDataBuild, AcmInputBuildsAnACMSource) {
    support::TempDir dir;
    const auto &input = fixtures::inputs().front();
    fixtures::LogCapture log;
    std::vector<std::unique_ptr<SoundSource>> built;
    built.push_back(sources::open(dir.write("a.acm", input.bytes)).value());
    built.push_back(sources::open(base::makeBytes(input.bytes)).value());
    for (const auto &source : built) {
        ASSERT_TRUE(source);
        EXPECT_NE(dynamic_cast<ACMData *>(source.get()), nullptr);
    }
    EXPECT_THAT(log.lines(), ElementsAre());
}

// With no bytes to tell the kind from, both decoders get their say. ElementsAre fixes the number
// of lines and their order, Vorbis first. The log keeps the decoder's general words, while the
// failure carries the system's reason and the path.
TEST(ACMDataBuild, MissingPathLogsVorbisThenACM) {
    support::TempDir dir;
    const std::string path = (dir.path() / "missing.acm").string();
    fixtures::LogCapture log;
    const sources::Opened source = sources::open(path);
    ASSERT_FALSE(source);
    EXPECT_THAT(log.lines(),
                ElementsAre(MatchesRegex(kVorbisRefusal),
                            "WARNING: can't find acm file named " + path + "; Cannot open file"));
    // What is handed back is the system's reason, about that file.
    EXPECT_EQ(source.failure().reason, "No such file or directory");
    EXPECT_EQ(source.failure().file, path);
}

// Refused before either decoder opens them: a named pipe without a writer would block the open.
TEST(ACMDataBuild, WhatIsNotARegularFileIsRefusedAsWhatItIs) {
    support::TempDir dir;
    // Each case is refused with its own reason, yet the log line is the same for all three, and no
    // Vorbis refusal comes before it. The device matters because /dev/zero has no end: reading it
    // whole would not finish.
    const std::pair<std::string, const char *> cases[] = {
        {dir.path().string(), "Is a directory"},
        {dir.fifo("pipe.acm"), "a named pipe, not a regular file"},
        {"/dev/zero", "a device, not a regular file"},
    };
    for (const auto &[path, reason] : cases) {
        // A new capture for each case keeps the lines of the previous path out of the exact match
        // below.
        fixtures::LogCapture log;
        const sources::Opened source = sources::open(path);
        ASSERT_FALSE(source) << path;
        EXPECT_EQ(source.failure().reason, reason);
        EXPECT_EQ(source.failure().file, path);
        EXPECT_THAT(log.lines(), ElementsAre("WARNING: can't find acm file named " + path +
                                             "; Cannot open file"));
    }
}

// Case 0 is empty and case 1 is text. Case 2 starts as an Ogg page but ends after 22 bytes, short
// of the 27 that a page header takes, and case 3 starts as ACM with a version that is refused. All
// four must log the same two lines, so a start that names one decoder does not silence the other.
TEST(ACMDataBuild, InputThatIsNeitherLogsVorbisThenNotAnACMFile) {
    const std::vector<std::vector<uint8_t>> cases = {
        {},
        {'h', 'e', 'l', 'l', 'o', ' ', 'w', 'o', 'r', 'l', 'd', '!', '!', '!', '!', '!'},
        {'O', 'g', 'g', 'S', 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0},
        {0x97, 0x28, 0x03, 0x02, 0x10, 0, 0, 0, 2, 0, 0x22, 0x56, 0x07, 0x02}, // ACM version 2
    };
    support::TempDir dir;
    for (size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(i);
        {
            // The inner block ends this capture before the path half below starts its own, so each
            // half matches only its own lines.
            fixtures::LogCapture log;
            const sources::Opened source = sources::open(base::makeBytes(cases[i]));
            ASSERT_FALSE(source);
            EXPECT_THAT(log.lines(), ElementsAre(MatchesRegex(kVorbisRefusal),
                                                 "WARNING: can't open acm data; Not an ACM file"));
            // Empty input gets a reason of its own, and the wording tells the origin: "entry" for
            // bytes in memory, "file" for a path. From memory there is no file to name, so that
            // field stays empty.
            EXPECT_EQ(source.failure().reason, cases[i].empty()
                                                   ? "the entry is empty"
                                                   : "not an ACM stream or an Ogg Vorbis file");
            EXPECT_EQ(source.failure().file, "");
        }
        const std::string path = dir.write("case" + std::to_string(i), cases[i]);
        fixtures::LogCapture log;
        const sources::Opened source = sources::open(path);
        ASSERT_FALSE(source);
        EXPECT_THAT(log.lines(), ElementsAre(MatchesRegex(kVorbisRefusal),
                                             "WARNING: can't find acm file named " + path +
                                                 "; Not an ACM file"));
        EXPECT_EQ(source.failure().reason, cases[i].empty()
                                               ? "the file is empty"
                                               : "not an ACM stream or an Ogg Vorbis file");
    }
    // A default Bytes holds no buffer at all, unlike case 0, which holds an empty one. Both must
    // end in the same lines and the same reason instead of a null access.
    fixtures::LogCapture log;
    const sources::Opened none = sources::open(base::Bytes());
    ASSERT_FALSE(none);
    EXPECT_THAT(log.lines(), ElementsAre(MatchesRegex(kVorbisRefusal),
                                         "WARNING: can't open acm data; Not an ACM file"));
    EXPECT_EQ(none.failure().reason, "the entry is empty");
}

// The first bytes alone say which decoder is asked.
TEST(SourceKind, FromTheFirstBytes) {
    // Three bytes settle ACM, four settle WAVC and Vorbis. The Unknown cases guard the edges:
    // nothing, a signature one byte short, a near miss such as WAVE or a small s in Oggs, and a
    // signature that does not start at byte 0.
    const std::pair<std::vector<uint8_t>, sources::Kind> cases[] = {
        {{0x97, 0x28, 0x03}, sources::Kind::ACM},
        {{0x97, 0x28, 0x03, 0x02, 0xff}, sources::Kind::ACM}, // the decoder judges the rest
        {{'W', 'A', 'V', 'C', 'V', '1', '.', '0'}, sources::Kind::WAVC},
        {{'O', 'g', 'g', 'S', 0}, sources::Kind::Vorbis},
        {{}, sources::Kind::Unknown},
        {{0x97, 0x28}, sources::Kind::Unknown},
        {{'W', 'A', 'V'}, sources::Kind::Unknown},
        {{'W', 'A', 'V', 'E'}, sources::Kind::Unknown},
        {{'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'A', 'V', 'E'}, sources::Kind::Unknown},
        {{'O', 'g', 'g', 's'}, sources::Kind::Unknown},
        {{0, 0x97, 0x28, 0x03}, sources::Kind::Unknown},
    };
    for (const auto &[bytes, kind] : cases) {
        SCOPED_TRACE(testing::PrintToString(bytes));
        EXPECT_EQ(sources::kindOf(bytes), kind);
    }
    for (const auto &input : fixtures::inputs()) {
        SCOPED_TRACE(input.name);
        // fixtures::Kind has one value for both ACM forms, so the channel count separates them
        // here: the mono ACM input is the one written with a WAVC header. A plain mono ACM added
        // to the inputs would break this rule.
        const sources::Kind expected = input.kind == fixtures::Kind::Vorbis ? sources::Kind::Vorbis
                                       : input.channels == 1                ? sources::Kind::WAVC
                                                                            : sources::Kind::ACM;
        EXPECT_EQ(sources::kindOf(input.bytes), expected);
    }
}

// Every file that a build opens is closed again: on failure at once, otherwise with the source.
TEST(ACMDataBuild, PathSourcesLeaveNoFileOpen) {
    // Counts the entries of /proc/self/fd, which only Linux-like systems have. The iterator holds
    // a descriptor itself while it walks, but it does so in both counts, so the comparison still
    // holds.
    const auto openFiles = [] {
        return std::distance(std::filesystem::directory_iterator("/proc/self/fd"),
                             std::filesystem::directory_iterator());
    };
    support::TempDir dir;
    const std::string neither = dir.write("neither", std::string("neither ACM nor Ogg"));
    std::vector<std::string> playable;
    for (const auto &input : fixtures::inputs())
        playable.push_back(dir.write(input.name, input.bytes));
    fixtures::LogCapture log;
    // Taken after the files are written and the capture is set up, so that whatever those keep
    // open is in both counts.
    const auto before = openFiles();
    // Each source is a temporary that dies within its check, so a descriptor left behind by any of
    // the 15 opens would raise the final count.
    for (int i = 0; i < 3; ++i) {
        EXPECT_FALSE(sources::open(neither));
        for (const std::string &path : playable) EXPECT_TRUE(sources::open(path));
    }
    EXPECT_EQ(openFiles(), before);
}

// Equal pointers, not equal contents, are what is asked: a source built from memory must keep the
// caller's buffer and not a copy of it.
TEST(ACMDataBuild, MemorySourceSharesTheCallersBuffer) {
    for (const auto &input : fixtures::inputs()) {
        SCOPED_TRACE(input.name);
        const base::Bytes bytes = base::makeBytes(input.bytes);
        auto source = sources::open(bytes);
        ASSERT_TRUE(source);
        EXPECT_EQ(source->data().get(), bytes.get());
    }
}

// A plain ACM is played as stereo whatever channel count it was encoded with; the WAVC mono input
// keeps its one channel. Here 44100 values make 22050 frames of two, which last 1.0 s at 22050 Hz,
// half the 2 s of the mono signal that was encoded.
TEST(ACMDataPlainMono, DecodesAsTwoChannelsOfHalfTheFrames) {
    const auto pcm = support::makeSignal(support::Signal::Noise, 22050, 1, 44100);
    auto source = sources::open(base::makeBytes(support::encodeLosslessACM(pcm.samples, 1, 22050)));
    ASSERT_TRUE(source);
    EXPECT_EQ(acm_value_total(dynamic_cast<ACMData &>(*source).acmStream()), 44100u);
    EXPECT_EQ(source->channels(), 2u);
    EXPECT_EQ(source->PCMTotal(), 22050u);
    EXPECT_DOUBLE_EQ(source->timeTotal(), 1.0);
    EXPECT_EQ(fixtures::readAll(*source).size(), 44100u);
    EXPECT_EQ(source->PCMTell(), 22050u);
}

TEST(ACMDataTruncated, ReadsShortThenStopsBelowPCMTotal) {
    const auto &input = fixtures::inputs().front();
    // The first half keeps the header, so the stream still announces its full length: PCMTotal is
    // 60022 / 2 = 30011 frames although the data ends sooner.
    std::vector<uint8_t> half(input.bytes.begin(), input.bytes.begin() + input.bytes.size() / 2);
    auto source = sources::open(base::makeBytes(half));
    ASSERT_TRUE(source);
    EXPECT_EQ(source->PCMTotal(), input.pcm.size() / 2);
    const auto got = fixtures::readAll(*source);
    EXPECT_GT(got.size(), 0u);
    EXPECT_LT(got.size(), input.pcm.size());
    EXPECT_LT(source->PCMTell(), source->PCMTotal());
    int16_t buffer[64];
    // Reading on after the stop gives 0 again. Since 0 also marks an ordinary end, readFailure is
    // what tells the two apart: it converts to false only when something went wrong.
    EXPECT_EQ(source->readFrames(buffer, 32), 0u);
    // Why it stopped, in the decoder's words, where: named by no file, being in memory.
    const base::Status why = source->readFailure();
    ASSERT_FALSE(why);
    EXPECT_EQ(why.failure().reason, "Unexpected end of file at frame " +
                                        std::to_string(source->PCMTell()) + " of " +
                                        std::to_string(source->PCMTotal()));
    EXPECT_EQ(why.failure().file, "");
}

// A block that does not decode between two that do: reads give what the decoder gives (the two
// good blocks, as play has them), and the source says what went wrong and where.
TEST(ACMDataCorrupt, ReadsOnPastABadBlockAndSaysWhereItWas) {
    support::TempDir dir;
    const std::string path = dir.write("bad.acm", support::corruptBlockBetweenTwoGoodOnes());
    sources::Opened source = sources::open(path);
    ASSERT_TRUE(source);
    // 64 samples are 32 stereo frames, 16 from each good block. The bad block adds none, so the
    // position still reaches the total, and the failure names frame 16, where the first good block
    // ended.
    EXPECT_EQ(fixtures::readAll(*source).size(), 64u);
    EXPECT_EQ(source->PCMTell(), source->PCMTotal());
    const base::Status why = source->readFailure();
    ASSERT_FALSE(why);
    EXPECT_EQ(why.failure().reason, "Corrupt file at frame 16 of 32");
    EXPECT_EQ(why.failure().file, path);
}

// A second stream fills the source's seek index; the source itself does not move.
TEST(ACMDataIndex, AFillerFillsTheSourcesIndex) {
    const std::vector<uint32_t> codes = {0, 17, 19, 22, 29, 5};
    auto source = sources::open(
        base::makeBytes(support::randomPackedACM(22050 * 20, 22050, 7, 32, codes, 3)));
    ASSERT_TRUE(source);
    // A reference cast throws if the source is of another type, which fails the test at once
    // instead of passing on a null.
    const auto &acm = dynamic_cast<const ACMData &>(*source);
    ASSERT_TRUE(acm.hasSeekIndex());
    auto filler = sources::IndexFiller::over(acm);
    ASSERT_TRUE(filler);
    // Making the filler adds no checkpoint yet; they appear only through fill().
    EXPECT_EQ(acm_index_checkpoints(acm.acmStream()), 0u);
    // fill() returns true while work remains. More than one round shows that it works in stretches
    // and does not index the whole stream in a single call.
    int stretches = 0;
    while (filler->fill()) ++stretches;
    EXPECT_GT(stretches, 1);
    EXPECT_GT(acm_index_checkpoints(acm.acmStream()), 0u);
    EXPECT_EQ(source->PCMTell(), 0u);

    // One block is too short for checkpoints: nothing to fill.
    const std::vector<int16_t> shortSound(64, 7);
    auto tiny = sources::open(base::makeBytes(support::encodeLosslessACM(shortSound, 2, 22050)));
    ASSERT_TRUE(tiny);
    EXPECT_FALSE(dynamic_cast<const ACMData &>(*tiny).hasSeekIndex());
    // Without a seek index over() yields an empty result, so callers must test it before they call
    // fill().
    EXPECT_FALSE(sources::IndexFiller::over(dynamic_cast<const ACMData &>(*tiny)));
}

} // namespace
