// Decoding speed per output value at col_shift 0, 4, 7, 10 and 15: this decoder, a
// straightforward one written from the format's description alone (bench/straightforward_acm.h),
// and libvorbisfile decoding a libvorbisenc stream of the same duration, rate and channels. The
// summary at the end gives each one's values per second and the ratios; with --instructions it
// also gives callgrind's instructions per output value of each, counted over the reads of one run
// of each decoder under valgrind (which must be on PATH), before the timed runs. And the cost of
// seeks.
//
// The ACM streams are a minute of 22050 Hz stereo made of random blocks of mixed column codes, of
// 8192 values where 2048 rows or fewer allow it (2048, 512, 64, 8 and 1 rows), read in place from
// memory as the player reads them.

#include "acm/acm.h"
#include "bench/report.h"
#include "bench/straightforward_acm.h"
#include "tests/support/acm_writer.h"
#include "tests/support/vorbis_writer.h"

#include <benchmark/benchmark.h>
#include <vorbis/vorbisfile.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <random>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char **environ;

namespace {

constexpr uint32_t kRate = 22050;
constexpr uint32_t kSeconds = 60;
constexpr uint32_t kShifts[] = {0, 4, 7, 10, 15};

// Mostly cheap codes, as in the quieter upper columns of real streams, with some wide ones.
const std::vector<uint32_t> kCodes = {0, 0, 0, 17, 17, 19, 20, 22, 23, 26, 29, 3, 4, 5, 6, 7, 8};

uint32_t rowsFor(uint32_t shift) {
    return std::clamp(8192u >> shift, 1u, 2048u);
}

// Made before anything is timed or counted.
const std::vector<uint8_t> &stream(uint32_t shift) {
    static std::map<uint32_t, std::vector<uint8_t>> streams;
    auto it = streams.find(shift);
    if (it == streams.end())
        it = streams
                 .emplace(shift, support::randomPackedACM(uint64_t{kRate} * kSeconds, kRate, shift,
                                                          rowsFor(shift), kCodes, 2024 + shift))
                 .first;
    return it->second;
}

const std::vector<uint8_t> &vorbisStream() {
    static const std::vector<uint8_t> bytes = support::writeVorbis(
        support::makeSignal(support::Signal::ToneAndNoise, kRate, 2, uint64_t{kRate} * kSeconds));
    return bytes;
}

// A decoder reading its stream out as signed little-endian 16-bit samples: bytes per call, 0 at
// the end.
class Decoder {
public:
    virtual ~Decoder() = default;
    virtual int read(uint8_t *buf, uint32_t size) = 0;
};

class AcmDecoder : public Decoder {
public:
    explicit AcmDecoder(ACMStream *acm) : acm_(acm) {}
    ~AcmDecoder() override { acm_close(acm_); }
    int read(uint8_t *buf, uint32_t size) override {
        return acm_read_loop(acm_, buf, size, 0, 2, 1);
    }

private:
    ACMStream *acm_;
};

class StraightforwardDecoder : public Decoder {
public:
    explicit StraightforwardDecoder(std::unique_ptr<bench::StraightforwardACM> acm)
        : acm_(std::move(acm)) {}
    int read(uint8_t *buf, uint32_t size) override { return acm_->readLoop(buf, size); }

private:
    std::unique_ptr<bench::StraightforwardACM> acm_;
};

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

class VorbisDecoder : public Decoder {
public:
    explicit VorbisDecoder(const std::vector<uint8_t> &bytes) : memory_{&bytes, 0} {}
    ~VorbisDecoder() override {
        if (open_) ov_clear(&vf_);
    }
    bool open() {
        open_ = ov_open_callbacks(&memory_, &vf_, nullptr, 0,
                                  {vorbisRead, nullptr, nullptr, nullptr}) == 0;
        return open_;
    }
    int read(uint8_t *buf, uint32_t size) override {
        int section = 0;
        return static_cast<int>(ov_read(&vf_, reinterpret_cast<char *>(buf), static_cast<int>(size),
                                        0, 2, 1, &section));
    }

private:
    VorbisMemory memory_;
    OggVorbis_File vf_{};
    bool open_ = false;
};

enum class Kind { Acm, Straightforward, Vorbis };
constexpr const char *kKindNames[] = {"acm", "straightforward", "vorbis"};

// The stream a decoder reads: an ACM one at this depth, or the Vorbis one.
const std::vector<uint8_t> &bytesFor(Kind kind, uint32_t shift) {
    return kind == Kind::Vorbis ? vorbisStream() : stream(shift);
}

std::unique_ptr<Decoder> openDecoder(Kind kind, const std::vector<uint8_t> &bytes) {
    switch (kind) {
    case Kind::Acm: {
        ACMStream *acm = nullptr;
        if (acm_open_memory(&acm, bytes.data(), bytes.size(), 0) < 0) return nullptr;
        return std::make_unique<AcmDecoder>(acm);
    }
    case Kind::Straightforward: {
        auto acm = bench::StraightforwardACM::open(bytes.data(), bytes.size());
        if (!acm) return nullptr;
        return std::make_unique<StraightforwardDecoder>(std::move(acm));
    }
    case Kind::Vorbis:
        break;
    }
    auto vorbis = std::make_unique<VorbisDecoder>(bytes);
    if (!vorbis->open()) return nullptr;
    return vorbis;
}

// Reads a decoder out; returns the values. --instructions counts the instructions of this
// function alone (the name is what valgrind is told).
[[gnu::noinline]] int64_t countedReads(Decoder *decoder, uint8_t *buf, uint32_t size) {
    int64_t values = 0;
    int r;
    while ((r = decoder->read(buf, size)) > 0) values += r / 2;
    return values;
}

void decodeLoop(benchmark::State &state, Kind kind, const std::vector<uint8_t> &bytes) {
    std::vector<uint8_t> buf(4096);
    int64_t values = 0;
    for (auto _ : state) {
        const auto decoder = openDecoder(kind, bytes);
        if (!decoder) {
            state.SkipWithError("open failed");
            return;
        }
        values += countedReads(decoder.get(), buf.data(), static_cast<uint32_t>(buf.size()));
        benchmark::DoNotOptimize(buf.data());
    }
    state.SetItemsProcessed(values);
    state.counters["x_realtime"] = benchmark::Counter(
        static_cast<double>(state.iterations()) * kSeconds, benchmark::Counter::kIsRate);
}

void BM_Decode(benchmark::State &state, Kind kind) {
    decodeLoop(state, kind, stream(static_cast<uint32_t>(state.range(0))));
}

void shiftArgs(benchmark::internal::Benchmark *b) {
    b->ArgName("col_shift")->Unit(benchmark::kMillisecond);
    for (uint32_t shift : kShifts) b->Arg(shift);
}

BENCHMARK_CAPTURE(BM_Decode, acm, Kind::Acm)->Apply(shiftArgs);
BENCHMARK_CAPTURE(BM_Decode, straightforward, Kind::Straightforward)->Apply(shiftArgs);

// The baseline: one duration, rate and channel count, whatever the ACM streams' depth.
void BM_VorbisDecode(benchmark::State &state) {
    decodeLoop(state, Kind::Vorbis, vorbisStream());
}
BENCHMARK(BM_VorbisDecode)->Unit(benchmark::kMillisecond);

ACMStream *openMemory(const std::vector<uint8_t> &bytes) {
    ACMStream *acm = nullptr;
    return acm_open_memory(&acm, bytes.data(), bytes.size(), 0) < 0 ? nullptr : acm;
}

void BM_SeekBackToMiddle(benchmark::State &state) {
    ACMStream *acm = openMemory(stream(7));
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
        support::randomPackedACM(uint64_t{kRate} * 600, kRate, 7, rowsFor(7), kCodes, 2025);
    ACMStream *acm = openMemory(bytes);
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

// ---- Instructions per output value, by callgrind ------------------------------------------

// The child's side: reads one decoder out once over the stream in a file and prints how many
// values it gave.
int countOnce(Kind kind, const char *path) {
    std::ifstream in(path, std::ios::binary);
    const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)),
                                     std::istreambuf_iterator<char>());
    const auto decoder = openDecoder(kind, bytes);
    if (!decoder) return 1;
    std::vector<uint8_t> buf(4096);
    std::printf("%lld\n", static_cast<long long>(countedReads(decoder.get(), buf.data(),
                                                              static_cast<uint32_t>(buf.size()))));
    return 0;
}

struct Count {
    Kind kind;
    uint32_t shift;
    pid_t pid = -1;
    std::string stream{}, out{}, values{};
    double perValue = 0; // 0 when the count failed
};

// Starts this program under callgrind on one decoder, with its stream in a file (made here, so
// that nothing but the decoding runs under valgrind) and its values into a file beside.
void startCount(Count &c, const std::string &dir) {
    const char *kind = kKindNames[static_cast<int>(c.kind)];
    const std::string name = dir + "/" + kind + std::to_string(c.shift);
    c.stream = name + ".stream";
    c.out = name + ".callgrind";
    c.values = name + ".values";
    const std::vector<uint8_t> &bytes = bytesFor(c.kind, c.shift);
    std::ofstream(c.stream, std::ios::binary)
        .write(reinterpret_cast<const char *>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
    char self[4096];
    const ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
    if (n <= 0) return;
    self[n] = 0;
    std::vector<std::string> args = {"valgrind",
                                     "--tool=callgrind",
                                     "--callgrind-out-file=" + c.out,
                                     "--collect-atstart=no",
                                     "--toggle-collect=*countedReads*",
                                     self,
                                     std::string("--count-values=") + kind,
                                     "--count-stream=" + c.stream};
    std::vector<char *> argv;
    for (std::string &a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, c.values.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0600);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    if (posix_spawnp(&c.pid, "valgrind", &actions, nullptr, argv.data(), environ) != 0) c.pid = -1;
    posix_spawn_file_actions_destroy(&actions);
}

void finishCount(Count &c) {
    int status = 0;
    const bool ran = c.pid >= 0 && waitpid(c.pid, &status, 0) == c.pid && WIFEXITED(status) &&
                     WEXITSTATUS(status) == 0;
    double values = 0, instructions = 0;
    if (ran) {
        std::ifstream(c.values) >> values;
        std::ifstream profile(c.out);
        for (std::string line; std::getline(profile, line);)
            if (line.rfind("summary:", 0) == 0) instructions = std::atof(line.c_str() + 8);
    }
    if (values > 0) c.perValue = instructions / values;
    for (const std::string *file : {&c.stream, &c.values, &c.out}) std::remove(file->c_str());
}

// Every decoder at every depth (libvorbisfile once), four at a time.
std::vector<Count> countInstructions() {
    std::vector<Count> counts;
    for (uint32_t shift : kShifts)
        for (Kind kind : {Kind::Acm, Kind::Straightforward}) counts.push_back({kind, shift});
    counts.push_back({Kind::Vorbis, 0});
    char dir[] = "/tmp/bench_acm_decode.XXXXXX";
    if (!mkdtemp(dir)) return {};
    constexpr size_t kAtOnce = 4;
    for (size_t first = 0; first < counts.size(); first += kAtOnce) {
        const size_t last = std::min(counts.size(), first + kAtOnce);
        for (size_t i = first; i < last; ++i) startCount(counts[i], dir);
        for (size_t i = first; i < last; ++i) finishCount(counts[i]);
    }
    rmdir(dir);
    return counts;
}

std::vector<Count> gCounts;

double perValue(Kind kind, uint32_t shift) {
    for (const Count &c : gCounts)
        if (c.kind == kind && (kind == Kind::Vorbis || c.shift == shift)) return c.perValue;
    return 0;
}

// The decoders' values per second side by side, and their instructions per value if counted.
void summary(const bench::Runs &runs) {
    std::map<std::string, double> perSecond;
    for (const auto &run : runs) {
        const auto it = run.counters.find("items_per_second");
        if (!run.error_occurred && it != run.counters.end())
            perSecond[run.benchmark_name()] = it->second.value;
    }
    const auto rate = [&perSecond](Kind kind, uint32_t shift) {
        const std::string name = kind == Kind::Vorbis ? std::string("BM_VorbisDecode")
                                                      : std::string("BM_Decode/") +
                                                            kKindNames[static_cast<int>(kind)] +
                                                            "/col_shift:" + std::to_string(shift);
        const auto it = perSecond.find(name);
        return it == perSecond.end() ? 0.0 : it->second / 1e6;
    };
    std::printf("\n%9s %5s %9s %10s %11s %10s %9s", "col_shift", "rows", "ACM Mv/s", "plain Mv/s",
                "vorbis Mv/s", "ACM/vorbis", "ACM/plain");
    if (!gCounts.empty()) std::printf(" %8s %9s %10s", "ACM i/v", "plain i/v", "vorbis i/v");
    std::printf("\n");
    for (uint32_t shift : kShifts) {
        const double acm = rate(Kind::Acm, shift), plain = rate(Kind::Straightforward, shift),
                     vorbis = rate(Kind::Vorbis, shift);
        std::printf("%9u %5u %9.1f %10.1f %11.1f %10.2f %9.2f", shift, rowsFor(shift), acm, plain,
                    vorbis, vorbis > 0 ? acm / vorbis : 0.0, plain > 0 ? acm / plain : 0.0);
        if (!gCounts.empty())
            std::printf(" %8.1f %9.1f %10.1f", perValue(Kind::Acm, shift),
                        perValue(Kind::Straightforward, shift), perValue(Kind::Vorbis, shift));
        std::printf("\n");
    }
    std::printf("Mv/s: million output values a second. plain: the straightforward decoder "
                "(bench/straightforward_acm.h).\n%s\n",
                gCounts.empty()
                    ? "--instructions adds callgrind's instructions per output value."
                    : "i/v: callgrind's instructions per output value (0: not counted).");
}

// Takes this program's own option out of the arguments; true when it was there.
bool takeOption(int &argc, char **argv, const char *option, std::string *value = nullptr) {
    const size_t length = std::strlen(option);
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], option, length) != 0) continue;
        if (value) *value = argv[i] + length;
        std::copy(argv + i + 1, argv + argc, argv + i);
        --argc;
        return true;
    }
    return false;
}

} // namespace

int main(int argc, char **argv) {
    std::string kind, path;
    if (takeOption(argc, argv, "--count-values=", &kind) &&
        takeOption(argc, argv, "--count-stream=", &path)) {
        for (int k = 0; k < 3; ++k)
            if (kind == kKindNames[k]) return countOnce(static_cast<Kind>(k), path.c_str());
        return 2;
    }
    if (takeOption(argc, argv, "--instructions")) gCounts = countInstructions();
    return bench::run(argc, argv, summary);
}
