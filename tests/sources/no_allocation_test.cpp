// The audio thread reads sources: once decoding has started, reading allocates nothing, neither
// in our code nor in the decoders below it. Counts every malloc, calloc and realloc of the
// process while a test reads.

#include "sources/open.h"
#include "tests/support/acm_writer.h"
#include "tests/support/vorbis_writer.h"

#include <gtest/gtest.h>

#include <atomic>

extern "C" void *__libc_malloc(size_t size);
extern "C" void *__libc_calloc(size_t count, size_t size);
extern "C" void *__libc_realloc(void *pointer, size_t size);

namespace {
std::atomic<bool> counting{false};
std::atomic<long> allocations{0};

void noteAllocation() {
    if (counting.load(std::memory_order_relaxed)) allocations.fetch_add(1);
}
} // namespace

extern "C" void *malloc(size_t size) {
    noteAllocation();
    return __libc_malloc(size);
}

extern "C" void *calloc(size_t count, size_t size) {
    noteAllocation();
    return __libc_calloc(count, size);
}

extern "C" void *realloc(void *pointer, size_t size) {
    noteAllocation();
    return __libc_realloc(pointer, size);
}

namespace {

// Allocations made by reads of the whole source, three times over, after its first buffer.
long allocationsWhileReading(const std::vector<uint8_t> &bytes) {
    sources::Opened source = sources::open(base::makeBytes(bytes));
    EXPECT_TRUE(source);
    if (!source) return -1;
    std::vector<int16_t> buffer(1024 * source->channels());
    EXPECT_GT(source->readFrames(buffer.data(), 1024), 0u);
    allocations = 0;
    uint64_t framesRead = 0;
    for (int pass = 0; pass < 3; ++pass) {
        counting = true;
        for (size_t n; (n = source->readFrames(buffer.data(), 1024)) > 0;) framesRead += n;
        counting = false;
        source->PCMSeek(0);
    }
    EXPECT_GT(framesRead, uint64_t{3} * 22050 * 4);
    return allocations;
}

const support::Pcm &pcm() {
    static const support::Pcm p =
        support::makeSignal(support::Signal::ToneAndNoise, 22050, 2, 22050 * 5);
    return p;
}

TEST(SourceReading, AcmAllocatesNothing) {
    EXPECT_EQ(allocationsWhileReading(support::encodeLosslessACM(pcm().samples, 2, 22050)), 0);
}

TEST(SourceReading, VorbisAllocatesNothing) {
    EXPECT_EQ(allocationsWhileReading(support::writeVorbis(pcm(), 0.5f)), 0);
}

} // namespace
