// The export in every container, read back with libsndfile.

#include "sources/open.h"
#include "tests/playback/playback_fixture.h"
#include "tests/support/decoded.h"
#include "tests/support/vorbis_writer.h"

#include <gtest/gtest.h>
#include <sndfile.h>

#include <bit>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <sys/resource.h>

using namespace playtest;

namespace {

// Samples are interleaved, so 200 values in two channels are 100 frames. A default Written has no
// channels and reports 0 frames instead of dividing by zero.
struct Written {
    int format = 0, channels = 0, rate = 0;
    std::vector<int16_t> samples;
    uint64_t frames() const { return channels ? samples.size() / channels : 0; }
};

// Gives nothing when libsndfile cannot open the file, and also when it delivers fewer frames than
// the header declares, so a truncated export does not pass as a shorter one.
std::optional<Written> readBack(const std::string &path) {
    SF_INFO info{};
    SNDFILE *file = sf_open(path.c_str(), SFM_READ, &info);
    if (!file) return std::nullopt;
    Written w{info.format, info.channels, info.samplerate,
              std::vector<int16_t>(static_cast<size_t>(info.frames * info.channels))};
    sf_count_t got = sf_readf_short(file, w.samples.data(), info.frames);
    sf_close(file);
    if (got != info.frames) return std::nullopt;
    return w;
}

// Joins the samples as they were given to f.add, in the order of the paths; each path must be one
// that f.add returned.
std::vector<int16_t> concat(const Files &f, const std::vector<std::string> &paths) {
    std::vector<int16_t> all;
    for (const auto &p : paths) {
        const auto &s = f.clip(p).samples;
        all.insert(all.end(), s.begin(), s.end());
    }
    return all;
}

// A file that cannot be opened reads as an empty string, the same as an empty file.
std::string slurp(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Names in the directory that an export to out.* may have left behind.
size_t leftovers(const std::filesystem::path &dir) {
    // Counts names that begin with ".out.", since rfind from position 0 can match only at the
    // start. The finished "out.wav" is therefore not counted, while a hidden ".out.something"
    // beside it is.
    size_t n = 0;
    for (const auto &entry : std::filesystem::directory_iterator(dir))
        n += entry.path().filename().string().rfind(".out.", 0) == 0;
    return n;
}

struct Format {
    const char *name;
    ExportFormat format;
    int container;    // libsndfile's major and minor format of the file
    const char *tags; // the container's tags at bytes 0 and 8 ("fLaC" only at 0)
};

// ACM is not in this table because its tests read the result back through decodeACM instead of
// libsndfile.
const Format kFormats[] = {
    {"aiff", ExportFormat::AIFF, SF_FORMAT_AIFF | SF_FORMAT_PCM_16, "FORMAIFF"},
    {"wav", ExportFormat::WAV, SF_FORMAT_WAV | SF_FORMAT_PCM_16, "RIFFWAVE"},
    {"flac", ExportFormat::FLAC, SF_FORMAT_FLAC | SF_FORMAT_PCM_16, "fLaC"},
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// Format. It makes failure messages show "wav" rather than the bytes of the struct.
void PrintTo(const Format &format, std::ostream *os) {
    *os << format.name;
}

class Export : public ::testing::TestWithParam<Format> {
protected:
    std::string out() const {
        return (f.dir.path() / ("out." + std::string(GetParam().name))).string();
    }
    base::Status run(ACMRenderer &r, const std::string &path) const {
        return r.exportTo(path, GetParam().format);
    }
    // The file at out() in this format, or nothing.
    std::optional<Written> written() const {
        const std::string bytes = slurp(out());
        const std::string tags = GetParam().tags;
        if (bytes.substr(0, 4) != tags.substr(0, 4) ||
            (tags.size() > 4 && bytes.substr(8, 4) != tags.substr(4)))
            return std::nullopt;
        auto w = readBack(out());
        if (!w || (w->format & (SF_FORMAT_TYPEMASK | SF_FORMAT_SUBMASK)) != GetParam().container)
            return std::nullopt;
        return w;
    }

    Harness h;
    Files f;
};

// An export walks the playlist from its first entry to its last and ignores looping, position and
// a requested epilogue. Of the epilogues only fin, the last, is written; pa and pb must not
// appear.
TEST_P(Export, EveryEntryThenTheFinalEpilogueWhateverThePlayState) {
    Recorder rec;
    std::vector<std::string> files{f.add("a", 100, 1), f.add("b", 200, 2), f.add("c", 40000, 3)};
    auto fin = f.add("fin", 50, 6);
    std::unique_ptr<ACMRenderer> r = ACMRenderer::initWithPlaylist(
        files, std::vector<std::string>{f.add("pa", 30, 4), f.add("pb", 40, 5), fin});
    ASSERT_TRUE(r);
    // From here to doEpilogue the renderer is put in the middle of playback, so an export that
    // began at the current position or followed the loop would give other samples.
    r->setDoesLoop(true);
    r->setLoopIndex(1);
    r->start();
    h.output().pull(150);
    r->stop();
    r->doEpilogue(true);
    r->setDelegate(&rec);

    std::vector<std::string> expected = files;
    expected.push_back(fin);
    // The copy is exported as well and must give the same file. The recorder's total stays at 4,
    // which is one block each for a and b and two for c: neither the epilogue nor the copy's
    // export adds to it.
    std::unique_ptr<ACMRenderer> copy = r->copy();
    ASSERT_TRUE(copy);
    for (ACMRenderer *renderer : {r.get(), copy.get()}) {
        base::Status result = run(*renderer, out());
        ASSERT_TRUE(result) << result.failure().reason;
        auto w = written();
        ASSERT_TRUE(w);
        EXPECT_EQ(w->channels, 2);
        EXPECT_EQ(w->rate, 22050);
        EXPECT_EQ(w->frames(), 100u + 200 + 40000 + 50);
        EXPECT_TRUE(w->samples == concat(f, expected));
    }
    // One notification per block of an entry: the long entry takes two blocks.
    EXPECT_EQ(rec.exportBlocks, 4);
    EXPECT_EQ(leftovers(f.dir.path()), 0u);
}

TEST_P(Export, WithoutAFinalEpilogueOnlyTheEntries) {
    std::vector<std::string> files{f.add("a", 100, 1), f.add("b", 200, 2)};
    auto first = f.add("pa", 30, 4);
    using Epilogues = std::optional<std::vector<std::string>>;
    // Covers no epilogue list at all, and a list whose last file does not exist. In the second
    // case the earlier epilogue must not take the missing one's place.
    for (Epilogues epilogues : {Epilogues{}, Epilogues{{first, f.missing("gone")}}}) {
        std::unique_ptr<ACMRenderer> r = ACMRenderer::initWithPlaylist(files, epilogues);
        ASSERT_TRUE(r);
        ASSERT_TRUE(run(*r, out()));
        auto w = written();
        ASSERT_TRUE(w);
        EXPECT_TRUE(w->samples == concat(f, files));
    }
}

// The epilogue appended is the one at the last position of the epilogue list, even when that
// list is shorter than the playlist and playback knows no final epilogue.
TEST_P(Export, AShorterEpilogueListEndsWithItsLastEpilogue) {
    // With three entries and two epilogues, the last epilogue is at index 1 while the last entry
    // is at index 2, so looking it up by the entry's index would find nothing.
    std::vector<std::string> files{f.add("a", 100, 1), f.add("b", 200, 2), f.add("c", 50, 3)};
    auto last = f.add("pb", 40, 5);
    auto r =
        ACMRenderer::initWithPlaylist(files, std::vector<std::string>{f.add("pa", 30, 4), last});
    ASSERT_TRUE(r);
    ASSERT_TRUE(run(*r, out()));
    auto w = written();
    ASSERT_TRUE(w);
    EXPECT_TRUE(w->samples == concat(f, {files[0], files[1], files[2], last}));
}

TEST_P(Export, TheFirstEntryGivesRateAndChannels) {
    struct {
        uint32_t channels, rate;
    } cases[] = {{1, 22050}, {2, 44100}};
    for (auto c : cases) {
        // The channel count is part of the name because both rounds write into the same directory.
        auto a = f.add("a" + std::to_string(c.channels), makeClip(300, c.channels, 1), c.rate);
        auto b = f.add("b" + std::to_string(c.channels), makeClip(200, c.channels, 2), c.rate);
        std::unique_ptr<ACMRenderer> r = ACMRenderer::initWithPlaylist({a, b});
        ASSERT_TRUE(r);
        ASSERT_TRUE(run(*r, out()));
        auto w = written();
        ASSERT_TRUE(w);
        EXPECT_EQ(w->channels, static_cast<int>(c.channels));
        EXPECT_EQ(w->rate, static_cast<int>(c.rate));
        EXPECT_EQ(w->frames(), 500u);
        EXPECT_TRUE(w->samples == concat(f, {a, b}));
    }
}

TEST_P(Export, AnInMemorySound) {
    Clip clip = makeClip(1234, 2, 9);
    // Built from bytes alone, so neither the rate nor the channels can come from a file; 11025
    // also differs from the 22050 used by most sounds here.
    std::unique_ptr<ACMRenderer> r = ACMRenderer::initWithData(
        base::makeBytes(support::encodeLosslessACM(clip.samples, 2, 11025)));
    ASSERT_TRUE(r);
    ASSERT_TRUE(run(*r, out()));
    auto w = written();
    ASSERT_TRUE(w);
    EXPECT_EQ(w->rate, 11025);
    EXPECT_TRUE(w->samples == clip.samples);
}

TEST_P(Export, AVorbisEntryAsItsSourceDecodesIt) {
    const support::Pcm pcm = support::makeSignal(support::Signal::ToneAndNoise, 22050, 2, 30000);
    const std::string ogg = support::writeVorbisFile(f.dir, "v.ogg", pcm);
    auto a = f.add("a", 100, 1);
    std::unique_ptr<ACMRenderer> r = ACMRenderer::initWithPlaylist({a, ogg});
    ASSERT_TRUE(r);
    ASSERT_TRUE(run(*r, out()));

    auto source = sources::open(ogg);
    ASSERT_TRUE(source);
    std::vector<int16_t> expected = f.clip(a).samples;
    std::vector<int16_t> decoded(source->PCMTotal() * 2);
    ASSERT_EQ(source->readFrames(decoded.data(), source->PCMTotal()), source->PCMTotal());
    expected.insert(expected.end(), decoded.begin(), decoded.end());
    auto w = written();
    ASSERT_TRUE(w);
    EXPECT_TRUE(w->samples == expected);
}

TEST_P(Export, ReplacesAnExistingFileOnlyWhenItSucceeds) {
    LogCapture logs;
    f.dir.write(std::filesystem::path(out()).filename().string(), std::string("an older file"));
    auto a = f.add("a", 100, 1);
    std::unique_ptr<ACMRenderer> good = ACMRenderer::initWithPlaylist({a});
    ASSERT_TRUE(good);
    ASSERT_TRUE(run(*good, out()));
    auto w = written();
    ASSERT_TRUE(w);
    EXPECT_TRUE(w->samples == f.clip(a).samples);
    const std::string exported = slurp(out());

    // A sound that cannot be decoded to its end fails the export.
    Clip whole = makeClip(3000, 2, 2);
    std::vector<uint8_t> bytes = support::encodeLosslessACM(whole.samples, 2, 22050, false, 64);
    bytes.resize(bytes.size() / 2);
    const std::string cut = f.dir.write("cut.acm", bytes);
    std::unique_ptr<ACMRenderer> bad = ACMRenderer::initWithPlaylist({a, cut});
    ASSERT_TRUE(bad);
    base::Status result = run(*bad, out());
    ASSERT_FALSE(result);
    EXPECT_NE(result.failure().reason.find(out()), std::string::npos) << result.failure().reason;
    // The sound that stopped it is named, with its own reason.
    ASSERT_TRUE(result.failure().cause);
    EXPECT_EQ(result.failure().cause->file, cut);
    EXPECT_FALSE(result.failure().cause->reason.empty());
    EXPECT_EQ(slurp(out()), exported);
    EXPECT_EQ(leftovers(f.dir.path()), 0u);

    // A directory that cannot hold the file: nothing is created, and the failure is logged.
    const std::string nowhere = (std::filesystem::path(out()) / "x").string();
    result = run(*good, nowhere);
    ASSERT_FALSE(result);
    EXPECT_FALSE(result.failure().reason.empty());
    EXPECT_FALSE(result.failure().cause);
    EXPECT_EQ(logs.exact("WARNING: " + result.failure().reason + " (22050 Hz, 2 channels)"), 1u);
    EXPECT_EQ(logs.count("WARNING: Can't create \"" + nowhere + "\": "), 1u);
    EXPECT_EQ(slurp(out()), exported);
}

// An output that is a symbolic link is written through: the file it names is replaced (through a
// temporary file in that file's folder, so still at once) and the link stays a link; a link that
// names no file yet makes it.
TEST_P(Export, ALinkIsWrittenThroughToTheFileItNames) {
    const std::string name = std::filesystem::path(out()).filename().string();
    const std::filesystem::path real = f.dir.path() / "real";
    f.dir.write("real/" + name, std::string("an older file"));
    // A relative link target is resolved from the folder of the link, not from the working
    // directory, so "real/" is the folder inside f.dir.
    std::filesystem::create_symlink("real/" + name, out());
    // This second link dangles until the export creates the file it names.
    std::filesystem::create_symlink("real/new." + name, f.dir.path() / ("link." + name));
    auto a = f.add("a", 100, 1);
    std::unique_ptr<ACMRenderer> r = ACMRenderer::initWithPlaylist({a});
    ASSERT_TRUE(r);
    for (const std::string &link : {out(), (f.dir.path() / ("link." + name)).string()}) {
        SCOPED_TRACE(link);
        ASSERT_TRUE(run(*r, link));
        // is_symlink looks at the link itself and is_regular_file follows it, so together they
        // show that the link survived and now leads to a file.
        EXPECT_TRUE(std::filesystem::is_symlink(link));
        EXPECT_TRUE(std::filesystem::is_regular_file(link));
        EXPECT_EQ(readBack(link)->samples, f.clip(a).samples);
    }
    EXPECT_EQ(std::filesystem::read_symlink(out()), "real/" + name);
    std::set<std::string> names;
    for (const auto &entry : std::filesystem::directory_iterator(real))
        names.insert(entry.path().filename().string());
    // Comparing the whole listing also proves that no temporary file stayed in the folder where
    // the targets live.
    EXPECT_EQ(names, (std::set<std::string>{name, "new." + name}));
}

// The file an export replaces keeps its permissions; a new one gets the usual ones.
TEST_P(Export, AReplacedFileKeepsItsPermissions) {
    f.dir.write(std::filesystem::path(out()).filename().string(), std::string("an older file"));
    using std::filesystem::perms;
    // Owner-only access is narrower than what a new file gets under a common umask such as 022, so
    // a replacement that did not take over the old mode would show.
    std::filesystem::permissions(out(), perms::owner_read | perms::owner_write);
    const std::string a = f.add("a", 100, 1);
    std::unique_ptr<ACMRenderer> r = ACMRenderer::initWithPlaylist({a});
    ASSERT_TRUE(r);
    ASSERT_TRUE(run(*r, out()));
    EXPECT_EQ(readBack(out())->samples, f.clip(a).samples);
    EXPECT_EQ(std::filesystem::status(out()).permissions(), perms::owner_read | perms::owner_write);
}

// A full disk, as a file size limit in a child process.
TEST_P(Export, AFailedWriteLeavesTheTargetAsItWas) {
    const std::string old =
        f.dir.write(std::filesystem::path(out()).filename().string(), std::string("an older file"));
    std::unique_ptr<ACMRenderer> r = ACMRenderer::initWithPlaylist({f.add("a", 200000, 1)});
    ASSERT_TRUE(r);
    // The child has none of the parent's other threads: the renderer's pass must be over.
    r->waitForSeekIndex();
    // Runs in the child: reports what it saw on stderr.
    auto exportWithALimit = [&] {
        LogCapture logs;
        std::signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{20000, 20000};
        setrlimit(RLIMIT_FSIZE, &limit);
        const base::Status result = run(*r, out());
        const bool intact = slurp(old) == "an older file" && leftovers(f.dir.path()) == 0;
        std::fprintf(stderr, "ok %d intact %d writes %zu error %s\n", result ? 1 : 0, intact,
                     logs.count("sf_write_raw: ") + logs.count("sf_writef_short: "),
                     result ? "" : result.failure().reason.c_str());
        std::_Exit(0);
    };
    EXPECT_EXIT(exportWithALimit(), ::testing::ExitedWithCode(0),
                "ok 0 intact 1 writes 1 error Can't write \"");
}

// Over several blocks: the partial frame a block ends with is carried into the next.
TEST_P(Export, EntriesOfAnotherChannelCountAreWrittenUnconverted) {
    // The entries hold 80000, 30001 and 80000 values, 190001 in all, which is 95000 stereo frames
    // and one value over. The values are simply joined, so after the odd mono entry each left
    // sample of c lands in a right channel.
    auto a = f.add("a", makeClip(40000, 2, 1));
    auto m = f.add("m", makeClip(30001, 1, 2)); // not a whole number of stereo frames
    auto c = f.add("c", makeClip(40000, 2, 3));
    std::unique_ptr<ACMRenderer> r = ACMRenderer::initWithPlaylist({a, m, c});
    ASSERT_TRUE(r);
    ASSERT_TRUE(run(*r, out()));
    auto w = written();
    ASSERT_TRUE(w);
    std::vector<int16_t> all = concat(f, {a, m, c});
    all.pop_back(); // the odd sample left at the end makes no frame
    EXPECT_TRUE(w->samples == all);
}

// The games' own format: the same walk, encoded. Lossy, so the samples come back close, past
// the start that a stream fades in.
Clip music(uint64_t frames, uint32_t channels, uint32_t seed) {
    // makeMusic takes the channels before the frames, the reverse of this helper. The signal is
    // made for 22050 Hz, whatever rate the caller later gives the sound.
    return {support::makeMusic(22050, channels, frames, seed).samples, channels};
}

double snrPastTheStart(const std::vector<int16_t> &input, const support::DecodedACM &d) {
    const auto start = static_cast<std::ptrdiff_t>(2 << d.colShift);
    return support::snrDecibels({input.begin() + start, input.end()},
                                {d.samples.begin() + start, d.samples.end()});
}

TEST(ACMExport, EveryEntryThenTheFinalEpilogueAtTheDefaultRate) {
    Harness h;
    Files f;
    const std::vector<std::string> files{f.add("a", music(20000, 2, 1)),
                                         f.add("b", music(15000, 2, 2))};
    const std::string fin = f.add("fin", music(9000, 2, 3));
    std::unique_ptr<ACMRenderer> r =
        ACMRenderer::initWithPlaylist(files, std::vector<std::string>{fin});
    ASSERT_TRUE(r);
    const std::string out = (f.dir.path() / "out.acm").string();
    const base::Status result = r->exportTo(out, ExportFormat::ACM);
    ASSERT_TRUE(result) << result.failure().reason;
    const support::DecodedACM d = support::decodeACM(out);
    EXPECT_EQ(d.channels, 2u);
    EXPECT_EQ(d.rate, 22050u);
    EXPECT_FALSE(d.wavc);
    const std::vector<int16_t> expected = concat(f, {files[0], files[1], fin});
    ASSERT_EQ(d.samples.size(), expected.size());
    EXPECT_GE(snrPastTheStart(expected, d), 30);
    // Four bits a sample.
    EXPECT_NEAR(std::filesystem::file_size(out) * 8.0 / (expected.size() * 4), 1, 0.05);
    EXPECT_EQ(leftovers(f.dir.path()), 0u);
}

TEST(ACMExport, AMonoSoundIsWrittenAsWAVC) {
    Harness h;
    Files f;
    const std::string a = f.add("a", music(12000, 1, 4), 11025);
    std::unique_ptr<ACMRenderer> r = ACMRenderer::initWithPlaylist({a});
    ASSERT_TRUE(r);
    const std::string out = (f.dir.path() / "out.acm").string();
    ASSERT_TRUE(r->exportTo(out, ExportFormat::ACM));
    const support::DecodedACM d = support::decodeACM(out);
    EXPECT_EQ(d.channels, 1u);
    EXPECT_EQ(d.rate, 11025u);
    EXPECT_TRUE(d.wavc);
    ASSERT_EQ(d.samples.size(), f.clip(a).samples.size());
    EXPECT_GE(snrPastTheStart(f.clip(a).samples, d), 25);
}

TEST(ACMExport, AFailureKeepsTheTarget) {
    Harness h;
    Files f;
    const std::string out = f.dir.write("out.acm", std::string("an older file"));
    Clip whole = makeClip(3000, 2, 2);
    std::vector<uint8_t> bytes = support::encodeLosslessACM(whole.samples, 2, 22050, false, 64);
    bytes.resize(bytes.size() / 2);
    std::unique_ptr<ACMRenderer> bad =
        ACMRenderer::initWithPlaylist({f.add("a", 100, 1), f.dir.write("cut.acm", bytes)});
    ASSERT_TRUE(bad);
    base::Status result = bad->exportTo(out, ExportFormat::ACM);
    ASSERT_FALSE(result);
    ASSERT_TRUE(result.failure().cause);
    EXPECT_EQ(slurp(out), "an older file");

    std::unique_ptr<ACMRenderer> good = ACMRenderer::initWithPlaylist({f.add("b", 100, 1)});
    ASSERT_TRUE(good);
    result = good->exportTo((std::filesystem::path(out) / "x").string(), ExportFormat::ACM);
    ASSERT_FALSE(result);
    EXPECT_EQ(result.failure().reason.rfind("Can't create \"", 0), 0u) << result.failure().reason;
    EXPECT_EQ(slurp(out), "an older file");
    EXPECT_EQ(leftovers(f.dir.path()), 0u);
}

// The games' own format is written through a link too.
TEST(ACMExport, ALinkIsWrittenThroughToTheFileItNames) {
    Harness h;
    Files f;
    const std::string target = f.dir.write("real/out.acm", std::string("an older file"));
    const std::string link = (f.dir.path() / "out.acm").string();
    std::filesystem::create_symlink("real/out.acm", link);
    std::unique_ptr<ACMRenderer> r = ACMRenderer::initWithPlaylist({f.add("a", 100, 1)});
    ASSERT_TRUE(r);
    ASSERT_TRUE(r->exportTo(link, ExportFormat::ACM));
    EXPECT_TRUE(std::filesystem::is_symlink(link));
    EXPECT_EQ(slurp(target).substr(0, 3), "\x97\x28\x03");
    EXPECT_EQ(leftovers(f.dir.path() / "real"), 0u);
}

// What the documents call.
TEST(AIFFExport, IsTheExportInAIFF) {
    Harness h;
    Files f;
    std::unique_ptr<ACMRenderer> r =
        ACMRenderer::initWithPlaylist({f.add("a", 300, 1), f.add("b", 200, 2)});
    ASSERT_TRUE(r);
    const std::string viaAIFF = (f.dir.path() / "a.aiff").string();
    const std::string viaFormat = (f.dir.path() / "b.aiff").string();
    ASSERT_TRUE(r->exportTo(viaAIFF, ExportFormat::AIFF));
    ASSERT_TRUE(r->exportTo(viaFormat, ExportFormat::AIFF));
    EXPECT_GT(slurp(viaAIFF).size(), 2000u);
    EXPECT_EQ(slurp(viaAIFF), slurp(viaFormat));
}

// A header that declares 2^32 - 1 values: 8 GiB of samples, which no 32-bit chunk can count. The
// export is refused before anything is written, naming a format offered that can hold it.
TEST(ExportSize, WhatTheContainerCannotHoldIsRefusedBeforeWriting) {
    Harness h;
    Files f;
    support::ACMFile huge;
    huge.header.valueTotal = 0xffffffffu;
    const std::string path = f.dir.write("huge.acm", support::writeACM(huge));
    const std::string out = f.dir.write("out.wav", std::string("an older file"));
    struct Case {
        std::vector<std::string> files;
        ExportFormat format;
        std::vector<ExportFormat> alternatives;
        std::string reason;
    };
    const std::string quoted = "\"" + out + "\"";
    const Case cases[] = {
        {{path},
         ExportFormat::AIFF,
         {},
         quoted + " would hold 8.0 GiB of samples, more than an "
                  "AIFF file can (4.0 GiB)"},
        {{path},
         ExportFormat::WAV,
         {ExportFormat::AIFF, ExportFormat::FLAC},
         quoted + " would hold 8.0 GiB of samples, more than a WAV file can (4.0 GiB); a .flac "
                  "file can hold it"},
        {{path},
         ExportFormat::AIFF,
         {ExportFormat::ACM},
         quoted + " would hold 8.0 GiB of samples, more than an AIFF file can (4.0 GiB); a .acm "
                  "file can hold it"},
        {{path, path},
         ExportFormat::ACM,
         {ExportFormat::FLAC},
         quoted + " would hold 16.0 GiB of samples, more than an ACM file can (8.0 GiB); a .flac "
                  "file can hold it"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.reason);
        std::unique_ptr<ACMRenderer> r = ACMRenderer::initWithPlaylist(c.files);
        ASSERT_TRUE(r);
        const base::Status result = r->exportTo(out, c.format, c.alternatives);
        ASSERT_FALSE(result);
        EXPECT_EQ(result.failure().reason, c.reason);
        EXPECT_EQ(slurp(out), "an older file");
        EXPECT_EQ(leftovers(f.dir.path()), 0u);
    }
}

// An export without a whole frame holds no sound: refused the same way in every container, the
// old file kept (libsndfile writes no FLAC stream then, found by fuzz_export; AIFF and WAV were
// written empty).
TEST(ExportEmpty, ASoundOfNoWholeFrameIsRefusedInEveryContainer) {
    Files f;
    // One value of a plain ACM stream decodes as stereo: no whole frame.
    const std::string empty = f.dir.write("empty.acm", support::encodeLosslessACM({5}, 1, 22050));
    std::unique_ptr<ACMRenderer> r = ACMRenderer::initWithPlaylist({empty});
    ASSERT_TRUE(r);
    for (const auto &[format, name] : {std::pair{ExportFormat::AIFF, "out.aiff"},
                                       {ExportFormat::WAV, "out.wav"},
                                       {ExportFormat::FLAC, "out.flac"},
                                       {ExportFormat::ACM, "out.acm"}}) {
        SCOPED_TRACE(name);
        const std::string out = f.dir.write(name, std::string("an older file"));
        const base::Status result = r->exportTo(out, format);
        ASSERT_FALSE(result);
        EXPECT_EQ(result.failure().reason,
                  "\"" + out + "\" would hold no samples, so it is not written");
        EXPECT_EQ(slurp(out), "an older file");
        EXPECT_EQ(leftovers(f.dir.path()), 0u);
    }
}

// FLAC at the level chosen for it, 5, whose frames hold 4096 samples (1152 at levels 0 to 2).
TEST(FLACExport, IsWrittenAtItsLevel) {
    Files f;
    auto r = ACMRenderer::initWithPlaylist({f.add("a", 30000, 1)});
    ASSERT_TRUE(r);
    const std::string out = (f.dir.path() / "out.flac").string();
    ASSERT_TRUE(r->exportTo(out, ExportFormat::FLAC));
    const std::string bytes = slurp(out);
    // "fLaC", the STREAMINFO block's header, then its smallest and largest block sizes.
    ASSERT_GE(bytes.size(), 12u);
    ASSERT_EQ(bytes.substr(0, 4), "fLaC");
    auto u16 = [&](size_t at) {
        return static_cast<uint8_t>(bytes[at]) << 8 | static_cast<uint8_t>(bytes[at + 1]);
    };
    EXPECT_EQ(u16(8), 4096);
    EXPECT_EQ(u16(10), 4096);
}

// The lambda names each instance after its format, so a test can be picked by a suffix such as
// "/flac" instead of an index. The names must be unique and made of letters, digits or
// underscores.
INSTANTIATE_TEST_SUITE_P(Formats, Export, ::testing::ValuesIn(kFormats),
                         [](const auto &info) { return std::string(info.param.name); });

} // namespace
