// A file is read once, at its size: the heap holds the file's bytes and nothing more.

#include "base/files.h"
#include "tests/support/heap/heap_counter.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <fstream>

namespace {

TEST(FilesMemory, AFileIsReadIntoOneBufferOfItsSize) {
    support::TempDir dir;
    // Past the sizes where the allocator's own rounding could hide a second buffer.
    constexpr size_t kSize = (24 << 20) + 12345;
    const std::string path = (dir.path() / "big").string();
    {
        std::ofstream out(path, std::ios::binary);
        std::vector<char> chunk(1 << 20, 'x');
        for (size_t left = kSize; left > 0; left -= std::min(left, chunk.size()))
            out.write(chunk.data(), static_cast<std::streamsize>(std::min(left, chunk.size())));
    }
    const support::HeapPeak peak;
    const base::Result<std::vector<uint8_t>> read = base::readFile(path);
    ASSERT_TRUE(read);
    EXPECT_EQ(read->size(), kSize);
    EXPECT_GE(peak.above(), static_cast<int64_t>(kSize));
    EXPECT_LE(peak.above(), static_cast<int64_t>(kSize) + 4096);
}

} // namespace
