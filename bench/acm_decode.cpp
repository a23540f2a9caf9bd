// Decoding speed of a minute of 22050 Hz stereo with col_shift 7 and a mix of column codes, beside
// libvorbisfile decoding a libvorbisenc stream of the same duration, rate and channels (the ratio
// of the two, per output value, is printed at the end); and the cost of seeks.

#include "acm/acm.h"
#include "tests/support/acm_writer.h"
#include "tests/support/vorbis_writer.h"

#include <benchmark/benchmark.h>
#include <vorbis/vorbisfile.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <map>
#include <random>
#include <string>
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

const std::vector<uint8_t> &vorbisStream() {
    static const std::vector<uint8_t> bytes = support::writeVorbis(
        support::makeSignal(support::Signal::ToneAndNoise, kRate, 2, uint64_t{kRate} * kSeconds));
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

ACMStream *openStream(Memory &m, const std::vector<uint8_t> &bytes = stream()) {
    m = {&bytes, 0};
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

struct VorbisMemory {
    const std::vector<uint8_t> *bytes;
    size_t pos;
};

size_t vorbisRead(void *dst, size_t size, size_t count, void *handle) {
    auto &m = *static_cast<VorbisMemory *>(handle);
    const size_t n = std::min(size * count, m.bytes->size() - m.pos);
    std::memcpy(dst, m.bytes->data() + m.pos, n);
    m.pos += n;
    return size ? n / size : 0;
}

// The baseline: the same duration, rate and channels through libvorbisfile, as 16-bit samples.
void BM_VorbisDecode(benchmark::State &state) {
    vorbisStream();
    std::vector<char> buf(4096);
    int64_t values = 0;
    for (auto _ : state) {
        VorbisMemory m{&vorbisStream(), 0};
        OggVorbis_File vf;
        if (ov_open_callbacks(&m, &vf, nullptr, 0, {vorbisRead, nullptr, nullptr, nullptr}) != 0) {
            state.SkipWithError("ov_open_callbacks failed");
            return;
        }
        int section = 0;
        long r;
        while ((r = ov_read(&vf, buf.data(), static_cast<int>(buf.size()), 0, 2, 1, &section)) > 0)
            values += r / 2;
        benchmark::DoNotOptimize(buf.data());
        ov_clear(&vf);
    }
    state.SetItemsProcessed(values);
}
BENCHMARK(BM_VorbisDecode)->Unit(benchmark::kMillisecond);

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
    acm_close(acm);
}
BENCHMARK(BM_SeekBackToMiddle)->Unit(benchmark::kMillisecond);

// Seeks to random positions of a 10-minute stream once it has been decoded to its end, each timed
// on its own: the median and the worst, and the index's memory beside that of the PCM.
void BM_SeekAfterFullPass(benchmark::State &state) {
    static const std::vector<uint8_t> bytes =
        support::randomPackedACM(uint64_t{kRate} * 600, kRate, kShift, kRows, kCodes, 2025);
    Memory m;
    ACMStream *acm = openStream(m, bytes);
    if (!acm) {
        state.SkipWithError("open failed");
        return;
    }
    const uint32_t end = acm_pcm_total(acm);
    acm_seek_pcm(acm, end);
    std::mt19937 rng(1);
    std::vector<double> ms;
    for (auto _ : state) {
        const uint32_t target = rng() % end;
        const auto start = std::chrono::steady_clock::now();
        const int reached = acm_seek_pcm(acm, target);
        ms.push_back(
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
                .count());
        if (reached != static_cast<int>(target)) {
            state.SkipWithError("seek failed");
            break;
        }
    }
    std::sort(ms.begin(), ms.end());
    if (!ms.empty()) {
        state.counters["median_ms"] = ms[ms.size() / 2];
        state.counters["worst_ms"] = ms.back();
    }
    const double pcmBytes = 2.0 * end * acm_channels(acm);
    state.counters["index_KiB"] = static_cast<double>(acm_index_size(acm)) / 1024;
    state.counters["index_pct_of_pcm"] =
        100.0 * static_cast<double>(acm_index_size(acm)) / pcmBytes;
    acm_close(acm);
}
BENCHMARK(BM_SeekAfterFullPass)->Unit(benchmark::kMillisecond)->Iterations(500);

// The console's rows, and then the decoders' speeds per output value and their ratio.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    // Plain text, counters in columns: the figures go into notes and logs.
    RatioReporter() : ConsoleReporter(OO_Tabular) {}
    void ReportRuns(const std::vector<Run> &runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run &run : runs) {
            const auto it = run.counters.find("items_per_second");
            if (it != run.counters.end()) perSecond_[run.benchmark_name()] = it->second.value;
        }
    }
    void Finalize() override {
        ConsoleReporter::Finalize();
        const auto acm = perSecond_.find("BM_Decode"), vorbis = perSecond_.find("BM_VorbisDecode");
        if (acm == perSecond_.end() || vorbis == perSecond_.end() || vorbis->second <= 0) return;
        for (const auto *row : {&*acm, &*vorbis})
            std::printf("%-16s %8.1f M values/s  %6.2f ns per value\n", row->first.c_str(),
                        row->second / 1e6, 1e9 / row->second);
        std::printf("ACM decodes %.2fx as fast as libvorbis per output value\n",
                    acm->second / vorbis->second);
    }

private:
    std::map<std::string, double> perSecond_;
};

} // namespace

int main(int argc, char **argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
