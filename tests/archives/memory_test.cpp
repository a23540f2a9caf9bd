// Hostile archives whose headers claim gigabytes they do not carry: each is refused with its
// reason, and reading it costs memory in proportion to its own bytes, not to the claim.

#include "archives/biff_data.h"
#include "archives/key_data.h"
#include "archives/tlk_data.h"
#include "tests/support/archive_builder.h"
#include "tests/support/heap/heap_counter.h"
#include "tests/support/log_capture.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

constexpr size_t kMB = 1 << 20;
constexpr uint32_t kGB = 1u << 30;
// The largest value a 32-bit size field can claim, one byte short of 4 GiB.
constexpr uint32_t k4GB = 0xffffffffu;
// What a reader may hold beyond the archive's own bytes while it refuses one.
constexpr int64_t kAllowance = 64 << 20;

// The build member is a function, so an archive of megabytes is made only when its own case runs
// and not while the cases are being registered. The label becomes part of the test's name, where
// GoogleTest takes no spaces or punctuation, and the reason is compared word for word.
struct Hostile {
    const char *label;
    std::function<std::vector<uint8_t>()> build;
    const char *reason;
};

class HostileArchive : public testing::TestWithParam<Hostile> {};

// The archive is built before the peak begins, and the peak is read straight after setData, so
// neither the builder nor the assertions count towards what the reader held. A refused archive
// must also leave no rows behind.
TEST_P(HostileArchive, IsRefusedWithinMemoryOfItsOwnSize) {
    const support::LogCapture log;
    const base::Bytes bytes = base::makeBytes(GetParam().build());
    BIFFData biff;
    const support::HeapPeak peak;
    const base::Status read = biff.setData(bytes);
    const int64_t held = peak.above();
    ASSERT_FALSE(read);
    EXPECT_EQ(read.failure().reason, GetParam().reason);
    EXPECT_TRUE(biff.strings().empty());
    EXPECT_LT(held, kAllowance) << "for an archive of " << bytes->size() << " bytes";
}

// Each kind of false claim comes at two sizes. The allowance is the same for both, so memory that
// grew with the claimed size would go past it.
INSTANTIATE_TEST_SUITE_P(
    Claims, HostileArchive,
    testing::Values(
        Hostile{
            "bifc1MBBlockPastTheEndClaims1GB",
            [] { return support::buildClaimingBifc(kMB, kGB, support::Claim::StreamPastTheEnd); },
            "block 1 at byte 12 lies outside the archive or past its total"},
        Hostile{"bifc1MBStreamCutShortClaims1GB",
                [] { return support::buildClaimingBifc(kMB, kGB, support::Claim::StreamCutShort); },
                "block 1 at byte 12 cannot be inflated: data error"},
        Hostile{"bifc4MBStreamCutShortClaims4GB",
                [] {
                    return support::buildClaimingBifc(4 * kMB, k4GB,
                                                      support::Claim::StreamCutShort);
                },
                "block 1 at byte 12 cannot be inflated: data error"},
        Hostile{
            "bifc1MBBlocksFallShortOf1GB",
            [] { return support::buildClaimingBifc(kMB, kGB, support::Claim::BlocksFallShort); },
            "block 1 at byte 12 inflates to 4096 of its 4227331 bytes"},
        Hostile{"bifc4MBBlocksFallShortOf4GB",
                [] {
                    return support::buildClaimingBifc(4 * kMB, k4GB,
                                                      support::Claim::BlocksFallShort);
                },
                "block 1 at byte 12 inflates to 4096 of its 4214885 bytes"},
        Hostile{"bif1MBStreamCutShortClaims1GB", [] { return support::buildClaimingBif(kMB, kGB); },
                "the compressed stream cannot be inflated: data error"},
        Hostile{"bif4MBStreamCutShortClaims4GB",
                [] { return support::buildClaimingBif(4 * kMB, k4GB); },
                "the compressed stream cannot be inflated: data error"}),
    [](const auto &info) { return info.param.label; });

// Overwrites four bytes with 0xff, which reads as 4294967295 in either byte order. The vector is
// taken by value and returned, so calls can be nested to patch several fields. The caller must
// make sure that at + 4 does not pass the end.
std::vector<uint8_t> withCount(std::vector<uint8_t> bytes, size_t at) {
    for (size_t k = 0; k < 4; ++k) bytes[at + k] = 0xff;
    return bytes;
}

// An index and a string table of about a megabyte each whose headers count four billion entries:
// what lies in the file is read, and costs memory in proportion to it.
TEST(HostileTables, CountsOfFourBillionCostTheFilesOwnSize) {
    support::TempDir dir;
    std::vector<support::KeyArchive> archives;
    std::vector<support::KeyResource> resources;
    for (uint32_t i = 0; i < 4000; ++i) {
        // The 200 letters of padding bring 4000 names to roughly 830 kB, which gives the index its
        // size without more entries.
        archives.push_back({std::to_string(i) + std::string(200, 'n') + ".bif", 1});
        // Resource i is entry i of archive i, so a lookup succeeds only if both the archive table
        // and the resource table were read that far.
        resources.push_back({"R" + std::to_string(i), 4, support::makeLocator(i, i)});
    }
    // The inner call patches bytes 8 to 11 and the outer one bytes 12 to 15, so both counts in the
    // index header are false.
    const std::string keyPath = dir.write(
        "chitin.key", withCount(withCount(support::buildKey(archives, resources), 8), 12));
    std::vector<support::TlkEntry> entries;
    for (uint32_t i = 0; i < 40000; ++i) entries.push_back({"S" + std::to_string(i), "text"});
    const base::Bytes table = base::makeBytes(withCount(support::buildTlk(entries), 10));

    auto key = KEYData::initWithPath(keyPath, false);
    auto tlk = TLKData::initWithData(table);
    const support::HeapPeak peak;
    // A count larger than the file can hold is no failure here: both parses report success and
    // keep the entries that are present.
    EXPECT_TRUE(key->setData());
    EXPECT_TRUE(tlk->setData());
    EXPECT_LT(peak.above(), kAllowance);
    // The index holds bare archive names while the lookup takes a full path, so the directory is
    // put in front. The insert changes the element in place, which is harmless only because the
    // list is not used again.
    EXPECT_EQ(
        key->resourceNameForPath(archives[3999].name.insert(0, dir.path().string() + "/"), 3999),
        "R3999");
    // Finding the last entry shows that the table was read to its real end.
    EXPECT_EQ(tlk->indexOfResName("S39999"), 39999u);
}

} // namespace
