// The AIFF export, read back with libsndfile.

#include "tests/playback/playback_fixture.h"

#include <gtest/gtest.h>
#include <sndfile.h>

#include <filesystem>
#include <fstream>
#include <sstream>

using namespace playtest;

namespace {

struct AIFF {
    int format = 0, channels = 0, rate = 0;
    std::vector<int16_t> samples;
    uint64_t frames() const { return channels ? samples.size() / channels : 0; }
};

std::optional<AIFF> readAIFF(const std::string &path) {
    SF_INFO info{};
    SNDFILE *file = sf_open(path.c_str(), SFM_READ, &info);
    if (!file) return std::nullopt;
    AIFF aiff{info.format, info.channels, info.samplerate,
              std::vector<int16_t>(static_cast<size_t>(info.frames * info.channels))};
    sf_count_t got = sf_readf_short(file, aiff.samples.data(), info.frames);
    sf_close(file);
    if (got != info.frames) return std::nullopt;
    return aiff;
}

std::vector<int16_t> concat(const Files &f, const std::vector<std::string> &paths) {
    std::vector<int16_t> all;
    for (const auto &p : paths) {
        const auto &s = f.clip(p).samples;
        all.insert(all.end(), s.begin(), s.end());
    }
    return all;
}

std::string slurp(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Names in the directory that the export may have left behind.
size_t leftovers(const std::filesystem::path &dir) {
    size_t n = 0;
    for (const auto &entry : std::filesystem::directory_iterator(dir))
        n += entry.path().filename().string().rfind(".out.aiff", 0) == 0;
    return n;
}

TEST(AIFFExport, EveryEntryThenTheFinalEpilogueWhateverThePlayState) {
    Harness h;
    Files f;
    Recorder rec;
    std::vector<std::string> files{f.add("a", 100, 1), f.add("b", 200, 2), f.add("c", 40000, 3)};
    auto fin = f.add("fin", 50, 6);
    auto r = ACMRenderer::initWithPlaylist(
        files, std::vector<std::string>{f.add("pa", 30, 4), f.add("pb", 40, 5), fin});
    ASSERT_TRUE(r);
    r->setDoesLoop(true);
    r->setLoopIndex(1);
    h.output().pull(150);
    r->doEpilogue(true);
    r->setDelegate(&rec);

    const std::string out = (f.dir.path() / "out.aiff").string();
    std::vector<std::string> expected = files;
    expected.push_back(fin);
    auto copy = r->copy();
    ASSERT_TRUE(copy);
    for (ACMRenderer *renderer : {r.get(), copy.get()}) {
        AIFFExportResult result = renderer->exportAIFFToURL(out);
        ASSERT_TRUE(result) << result.error;
        EXPECT_EQ(slurp(out).substr(8, 4), "AIFF");
        auto aiff = readAIFF(out);
        ASSERT_TRUE(aiff);
        EXPECT_EQ(aiff->format & (SF_FORMAT_TYPEMASK | SF_FORMAT_SUBMASK),
                  SF_FORMAT_AIFF | SF_FORMAT_PCM_16);
        EXPECT_EQ(aiff->channels, 2);
        EXPECT_EQ(aiff->rate, 22050);
        EXPECT_EQ(aiff->frames(), 100u + 200 + 40000 + 50);
        EXPECT_TRUE(aiff->samples == concat(f, expected));
    }
    // One notification per block of an entry: the long entry takes two blocks.
    EXPECT_EQ(rec.exportBlocks, 4);
    EXPECT_EQ(leftovers(f.dir.path()), 0u);
}

TEST(AIFFExport, WithoutAFinalEpilogueOnlyTheEntries) {
    Harness h;
    Files f;
    std::vector<std::string> files{f.add("a", 100, 1), f.add("b", 200, 2)};
    auto first = f.add("pa", 30, 4);
    using Epilogues = std::optional<std::vector<std::string>>;
    for (Epilogues epilogues : {Epilogues{}, Epilogues{{first, f.missing("gone")}}}) {
        auto r = ACMRenderer::initWithPlaylist(files, epilogues);
        ASSERT_TRUE(r);
        const std::string out = (f.dir.path() / "out.aiff").string();
        ASSERT_TRUE(r->exportAIFFToURL(out));
        auto aiff = readAIFF(out);
        ASSERT_TRUE(aiff);
        EXPECT_TRUE(aiff->samples == concat(f, files));
    }
}

TEST(AIFFExport, TheFirstEntryGivesRateAndChannels) {
    Harness h;
    Files f;
    struct {
        uint32_t channels, rate;
    } cases[] = {{1, 22050}, {2, 44100}};
    for (auto c : cases) {
        auto a = f.add("a" + std::to_string(c.channels), makeClip(300, c.channels, 1), c.rate);
        auto b = f.add("b" + std::to_string(c.channels), makeClip(200, c.channels, 2), c.rate);
        auto r = ACMRenderer::initWithPlaylist({a, b});
        ASSERT_TRUE(r);
        const std::string out = (f.dir.path() / "out.aiff").string();
        ASSERT_TRUE(r->exportAIFFToURL(out));
        auto aiff = readAIFF(out);
        ASSERT_TRUE(aiff);
        EXPECT_EQ(aiff->channels, static_cast<int>(c.channels));
        EXPECT_EQ(aiff->rate, static_cast<int>(c.rate));
        EXPECT_EQ(aiff->frames(), 500u);
        EXPECT_TRUE(aiff->samples == concat(f, {a, b}));
    }
}

TEST(AIFFExport, AnInMemorySound) {
    Harness h;
    Files f;
    Clip clip = makeClip(1234, 2, 9);
    auto r = ACMRenderer::initWithData(
        base::makeBytes(support::encodeLosslessACM(clip.samples, 2, 11025)));
    ASSERT_TRUE(r);
    const std::string out = (f.dir.path() / "out.aiff").string();
    ASSERT_TRUE(r->exportAIFFToURL(out));
    auto aiff = readAIFF(out);
    ASSERT_TRUE(aiff);
    EXPECT_EQ(aiff->rate, 11025);
    EXPECT_TRUE(aiff->samples == clip.samples);
}

TEST(AIFFExport, ReplacesAnExistingFileOnlyWhenItSucceeds) {
    Harness h;
    Files f;
    LogCapture logs;
    const std::string out = f.dir.write("out.aiff", std::string("an older file"));
    auto a = f.add("a", 100, 1);
    auto good = ACMRenderer::initWithPlaylist({a});
    ASSERT_TRUE(good);
    ASSERT_TRUE(good->exportAIFFToURL(out));
    auto aiff = readAIFF(out);
    ASSERT_TRUE(aiff);
    EXPECT_TRUE(aiff->samples == f.clip(a).samples);
    const std::string exported = slurp(out);

    // A sound that cannot be decoded to its end fails the export.
    Clip whole = makeClip(3000, 2, 2);
    std::vector<uint8_t> bytes = support::encodeLosslessACM(whole.samples, 2, 22050, false, 64);
    bytes.resize(bytes.size() / 2);
    auto bad = ACMRenderer::initWithPlaylist({a, f.dir.write("cut.acm", bytes)});
    ASSERT_TRUE(bad);
    AIFFExportResult result = bad->exportAIFFToURL(out);
    EXPECT_FALSE(result);
    EXPECT_NE(result.error.find(out), std::string::npos) << result.error;
    EXPECT_EQ(slurp(out), exported);
    EXPECT_EQ(leftovers(f.dir.path()), 0u);

    // A directory that cannot hold the file: nothing is created, and the failure is logged.
    const std::string nowhere = (f.dir.path() / "out.aiff" / "x.aiff").string();
    result = good->exportAIFFToURL(nowhere);
    EXPECT_FALSE(result);
    EXPECT_FALSE(result.error.empty());
    EXPECT_EQ(logs.count("AudioFileCreateWithURL: error '"), 1u);
    EXPECT_EQ(logs.count("' URL " + nowhere + " rate 22050.000000 file 0"), 1u);
    EXPECT_EQ(slurp(out), exported);
}

TEST(AIFFExport, EntriesOfAnotherChannelCountAreWrittenUnconverted) {
    Harness h;
    Files f;
    auto a = f.add("a", makeClip(100, 2, 1));
    auto m = f.add("m", makeClip(101, 1, 2)); // 202 bytes: not a whole number of stereo frames
    auto c = f.add("c", makeClip(100, 2, 3));
    auto r = ACMRenderer::initWithPlaylist({a, m, c});
    ASSERT_TRUE(r);
    const std::string out = (f.dir.path() / "out.aiff").string();
    ASSERT_TRUE(r->exportAIFFToURL(out));
    auto aiff = readAIFF(out);
    ASSERT_TRUE(aiff);
    std::vector<int16_t> all = concat(f, {a, m, c});
    all.pop_back(); // the odd sample left at the end makes no frame
    EXPECT_TRUE(aiff->samples == all);
}

} // namespace
