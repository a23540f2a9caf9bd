// Chained Ogg files: a source plays and reports its first logical stream only. Damaged page
// positions: the position stays within the length.

#include "sources/ogg_links.h"
#include "sources/open.h"
#include "tests/sources/source_fixtures.h"
#include "tests/support/archive_builder.h"
#include "tests/support/temp_dir.h"
#include "tests/support/vorbis_writer.h"

#include <gtest/gtest.h>

namespace {

using support::Signal;

struct ChainCase {
    const char *name;
    uint64_t firstFrames;
};

void PrintTo(const ChainCase &c, std::ostream *os) {
    *os << c.name;
}

class ChainedVorbisTest : public ::testing::TestWithParam<std::tuple<ChainCase, bool>> {};

TEST_P(ChainedVorbisTest, PlaysAndReportsTheFirstLinkOnly) {
    const auto [chain, fromPath] = GetParam();
    const auto first = support::makeSignal(Signal::ToneAndNoise, 22050, 2, chain.firstFrames);
    // A second link in another format: reading into it would garble the output.
    const auto second = support::makeSignal(Signal::Noise, 44100, 1, 30000, 9);
    const auto alone = sources::open(base::makeBytes(support::writeVorbis(first)));
    ASSERT_TRUE(alone);
    const auto expected = fixtures::readAll(*alone);

    support::TempDir dir;
    const auto bytes = support::writeChainedVorbis(first, second);
    auto source = fromPath ? sources::open(dir.write("chain.ogg", bytes))
                           : sources::open(base::makeBytes(bytes));
    ASSERT_TRUE(source);
    EXPECT_EQ(source->PCMTell(), 0u);
    EXPECT_EQ(source->rate(), 22050u);
    EXPECT_EQ(source->channels(), 2u);
    EXPECT_EQ(source->PCMTotal(), chain.firstFrames);
    EXPECT_DOUBLE_EQ(source->timeTotal(), alone->timeTotal());

    EXPECT_EQ(fixtures::readAll(*source), expected);
    EXPECT_EQ(source->PCMTell(), source->PCMTotal());
    int16_t buffer[64];
    EXPECT_EQ(source->readFrames(buffer, 32), 0u);

    // Frames of the second link are past this source's end.
    source->PCMSeek(10);
    source->PCMSeek(chain.firstFrames + 100);
    EXPECT_EQ(source->PCMTell(), 10u);
}

INSTANTIATE_TEST_SUITE_P(Chains, ChainedVorbisTest,
                         ::testing::Combine(::testing::Values(ChainCase{"FirstLinkInOnePage", 300},
                                                              ChainCase{"FirstLinkOfManyPages",
                                                                        40000}),
                                            ::testing::Bool()),
                         [](const auto &info) {
                             return std::string(std::get<0>(info.param).name) +
                                    (std::get<1>(info.param) ? "FromPath" : "FromMemory");
                         });

// libvorbisfile refuses a whole chained file when a later link holds no audio page, and loses
// what it parsed of the links before (found behind fuzz_vorbis's leak suppression). The source
// hands it the first link only: the file plays as that link alone would.
TEST(ChainedVorbisTest, ADamagedLaterLinkLeavesTheFirstPlaying) {
    const auto first = support::makeSignal(Signal::ToneAndNoise, 22050, 2, 5000);
    const std::vector<uint8_t> link = support::writeVorbis(first);
    auto headers = support::encodeVorbisPackets(support::makeSignal(Signal::Tone, 8000, 1, 0));
    headers.resize(3);
    std::vector<uint8_t> bytes = link;
    for (int serial : {2, 3}) {
        const std::vector<uint8_t> headersOnly = support::writeOgg(headers, serial);
        bytes.insert(bytes.end(), headersOnly.begin(), headersOnly.end());
    }
    const auto alone = sources::open(base::makeBytes(link));
    const auto source = sources::open(base::makeBytes(bytes));
    ASSERT_TRUE(alone);
    ASSERT_TRUE(source) << source.failure().message();
    EXPECT_EQ(source->data()->size(), link.size());
    EXPECT_EQ(source->PCMTotal(), 5000u);
    EXPECT_EQ(fixtures::readAll(*source), fixtures::readAll(*alone));
}

// As libogg finds the first page: past bytes that are no page, whatever its place in the file.
TEST(OggLinks, AFileBeginsAsVorbisByItsFirstWholePage) {
    const std::vector<uint8_t> vorbis =
        support::writeVorbis(support::makeSignal(Signal::Tone, 8000, 1, 800));
    std::vector<uint8_t> afterJunk = support::bytesOf("OggS but no page");
    afterJunk.insert(afterJunk.end(), vorbis.begin(), vorbis.end());
    std::vector<uint8_t> other = vorbis;
    other[28 + 1] = 'V'; // the first packet is no Vorbis identification header
    std::vector<uint8_t> broken = vorbis;
    broken[22] ^= 1; // its checksum: the first whole page is the next one, no header
    EXPECT_TRUE(sources::beginsAsOggVorbis(vorbis));
    EXPECT_TRUE(sources::beginsAsOggVorbis(afterJunk));
    EXPECT_FALSE(sources::beginsAsOggVorbis(other));
    EXPECT_FALSE(sources::beginsAsOggVorbis(broken));
    EXPECT_FALSE(sources::beginsAsOggVorbis({}));
}

// Found by fuzz_vorbis: a page claims frame 25237 after one at frame 5, and its packet decodes to
// nothing. libvorbisfile then places the stream at 25237, past the 25232 frames it reports; the
// player would count the jump as frames played.
TEST(DamagedVorbisPositions, StayWithinTheLength) {
    auto packets =
        support::encodeVorbisPackets(support::makeSignal(Signal::Tone, 8000, 1, 0), 0.0f);
    packets.resize(3);
    packets.push_back({{}, 5, false});
    packets.push_back({{0}, 25237, false});
    auto source = sources::open(base::makeBytes(support::writeOgg(packets, 1, true)));
    ASSERT_TRUE(source);
    const uint64_t total = source->PCMTotal();
    ASSERT_GT(total, 0u);
    EXPECT_TRUE(fixtures::readAll(*source).empty());
    EXPECT_EQ(source->PCMTell(), total);
    source->PCMSeek(total);
    EXPECT_LE(source->PCMTell(), total);
}

// Found by fuzz_sources: every page claims frame 0, so the stream's length is 0 frames over more
// than the 64 KB libvorbisfile seeks by. Its page search then divides 0 by 0 and asks for a
// position near 2^63; going back to the first frame, at the open or on a seek, stepped back from
// there 64 KB at a time.
TEST(DamagedVorbisPositions, NoLengthOverManyPagesOpensAndSeeks) {
    auto packets =
        support::encodeVorbisPackets(support::makeSignal(Signal::Noise, 44100, 2, 88200), 1.0f);
    for (support::VorbisPacket &packet : packets) packet.granule = 0;
    const std::vector<uint8_t> bytes = support::writeOgg(packets);
    ASSERT_GT(bytes.size(), 2u * 65536);
    auto source = sources::open(base::makeBytes(bytes));
    ASSERT_TRUE(source);
    EXPECT_EQ(source->PCMTotal(), 0u);
    source->PCMSeek(0);
    EXPECT_EQ(source->PCMTell(), 0u);
    EXPECT_TRUE(fixtures::readAll(*source).empty());
    EXPECT_TRUE(source->readFailure());
}

} // namespace
