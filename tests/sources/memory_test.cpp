// Opening a sound file holds the file's bytes once, and little beside them.

#include "sources/open.h"
#include "tests/support/acm_writer.h"
#include "tests/support/heap/heap_counter.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <fstream>

namespace {

TEST(SourceMemory, OpeningA100MBSoundHoldsTheFileOnce) {
    support::TempDir dir;
    constexpr size_t kSize = 100 << 20;
    // The header counts the values of a stream as dense as the games' (about four bits a value),
    // from which the decoder sizes its seek index; opening decodes no block, so zeros follow.
    support::BitWriter header;
    support::ACMHeader facts;
    facts.valueTotal = kSize * 2;
    support::writeACMHeader(header, facts);
    const std::string path = (dir.path() / "long.acm").string();
    {
        std::ofstream out(path, std::ios::binary);
        out.write(reinterpret_cast<const char *>(header.bytes().data()),
                  static_cast<std::streamsize>(header.bytes().size()));
        const std::vector<char> zeros(1 << 20);
        for (size_t left = kSize - header.bytes().size(); left > 0;) {
            const size_t n = std::min(left, zeros.size());
            out.write(zeros.data(), static_cast<std::streamsize>(n));
            left -= n;
        }
    }

    const support::HeapPeak peak;
    const sources::Opened source = sources::open(path);
    ASSERT_TRUE(source) << source.failure().message();
    EXPECT_EQ(source->PCMTotal(), facts.valueTotal / 2);
    EXPECT_LE(peak.above(), static_cast<int64_t>(kSize * 1.05) + (1 << 20));
}

} // namespace
