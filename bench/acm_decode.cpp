// Decoding speed of a minute of 22050 Hz stereo with col_shift 7 and a mix of column codes, and
// the cost of a backward seek to the middle (a rewind and a decode of the first half).

#include "acm/acm.h"
#include "tests/support/acm_writer.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <vector>

namespace {

constexpr uint32_t kRate = 22050;
constexpr uint32_t kSeconds = 60;
constexpr uint32_t kShift = 7;
constexpr uint32_t kRows = 64;

// Mostly cheap codes, as in the quieter upper columns of real streams, with some wide ones.
const std::vector<uint32_t> kCodes = {0, 0, 0, 17, 17, 19, 20, 22, 23, 26, 29, 3, 4, 5, 6, 7, 8};

const std::vector<uint8_t> &stream() {
    static const std::vector<uint8_t> bytes =
        support::randomPackedACM(uint64_t{kRate} * kSeconds, kRate, kShift, kRows, kCodes, 2024);
    return bytes;
}

struct Memory {
    const std::vector<uint8_t> *bytes;
    size_t pos;
};

int readMemory(void *dst, int size, int count, void *handle) {
    Memory &m = *static_cast<Memory *>(handle);
    const size_t n = std::min(static_cast<size_t>(size) * count, m.bytes->size() - m.pos);
    std::memcpy(dst, m.bytes->data() + m.pos, n);
    m.pos += n;
    return static_cast<int>(n);
}

int seekMemory(void *handle, int offset, int) {
    static_cast<Memory *>(handle)->pos = static_cast<size_t>(offset);
    return 0;
}

int lengthMemory(void *handle) {
    return static_cast<int>(static_cast<Memory *>(handle)->bytes->size());
}

ACMStream *openStream(Memory &m) {
    m = {&stream(), 0};
    ACMStream *acm = nullptr;
    if (acm_open_decoder(&acm, &m, {readMemory, seekMemory, nullptr, lengthMemory}, 0) < 0)
        return nullptr;
    return acm;
}

void BM_Decode(benchmark::State &state) {
    stream(); // written before the timing starts
    std::vector<uint8_t> buf(4096);
    int64_t values = 0;
    for (auto _ : state) {
        Memory m;
        ACMStream *acm = openStream(m);
        if (!acm) {
            state.SkipWithError("open failed");
            return;
        }
        int r;
        while ((r = acm_read_loop(acm, buf.data(), static_cast<uint32_t>(buf.size()), 0, 2, 1)) > 0)
            values += r / 2;
        benchmark::DoNotOptimize(buf.data());
        acm_close(acm);
    }
    state.SetItemsProcessed(values);
    state.counters["x_realtime"] = benchmark::Counter(
        static_cast<double>(state.iterations()) * kSeconds, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_Decode)->Unit(benchmark::kMillisecond);

void BM_SeekBackToMiddle(benchmark::State &state) {
    Memory m;
    ACMStream *acm = openStream(m);
    if (!acm) {
        state.SkipWithError("open failed");
        return;
    }
    const uint32_t end = acm_pcm_total(acm), middle = end / 2;
    for (auto _ : state) {
        state.PauseTiming();
        acm_seek_pcm(acm, end);
        state.ResumeTiming();
        if (acm_seek_pcm(acm, middle) != static_cast<int>(middle)) {
            state.SkipWithError("seek failed");
            break;
        }
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * middle * 2);
    acm_close(acm);
}
BENCHMARK(BM_SeekBackToMiddle)->Unit(benchmark::kMillisecond);

} // namespace
