// The playback engine: frames per second through the render callback for a three-entry looping
// playlist, pulled 1024 frames at a time as an audio device would; the export of a ten-minute
// playlist to AIFF, WAV and FLAC, and of ten minutes of music and of noise to FLAC, beside the flac
// tool at its default level encoding the same PCM (when it is on PATH; the time and size ratios
// are printed at the end); a voice resampled into the output; the seek-index pass over ten minutes
// of audio, and seeks in a ten-minute file and across the ten-minute playlist before and after it.
// Counter x_realtime: seconds of audio per second of work.
// Instructions per output frame: run BM_Render* under valgrind --tool=callgrind
// --toggle-collect='playback::Mixer::render*' and divide by the calls times 1024 (callgrind counts
// each byte of a rep-prefixed memset or memcpy as an instruction).
// One core: taskset -c N bench_playback (the export's FLAC row runs on two threads).

#include "bench/report.h"
#include "playback/audio_output.h"
#include "playback/index_pass.h"
#include "playback/peaks.h"
#include "playback/playlist.h"
#include "playback/renderer.h"
#include "sources/acm_data.h"
#include "sources/index_filler.h"
#include "tests/support/acm_writer.h"
#include "tests/support/manual_audio_output.h"
#include "tests/support/signals.h"
#include "tests/support/temp_dir.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <random>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char **environ;

namespace {

constexpr uint32_t kRate = 22050;
constexpr uint32_t kChannels = 2;
constexpr uint32_t kPull = 1024;

// The game files' layout (col_shift 7, so the inverse transform runs) with columns packed by a
// mix of the unpackers; random content.
std::vector<uint8_t> packedACM(uint64_t frames, unsigned seed) {
    static const uint32_t codes[] = {0, 17, 18, 19, 20, 21, 22, 23, 24, 26, 27, 29, 4, 6, 8};
    return support::randomPackedACM(frames, kRate, 7, 16, codes, seed);
}

std::vector<uint8_t> losslessACM(uint64_t frames, unsigned seed, uint32_t rate = kRate) {
    std::mt19937 random(seed);
    std::uniform_int_distribution<int> sample(-20000, 20000);
    std::vector<int16_t> samples(frames * kChannels);
    for (auto &s : samples) s = static_cast<int16_t>(sample(random));
    return support::encodeLosslessACM(samples, kChannels, rate);
}

// Three entries of the given seconds each, written once per benchmark program.
std::vector<std::string> playlist(const support::TempDir &dir, const std::string &kind,
                                  double seconds) {
    std::vector<std::string> files;
    const auto frames = static_cast<uint64_t>(seconds * kRate);
    for (unsigned i = 0; i < 3; ++i) {
        const std::string name = kind + std::to_string(i) + ".acm";
        files.push_back(dir.write(name, kind.rfind("packed", 0) == 0 ? packedACM(frames, i + 1)
                                                                     : losslessACM(frames, i)));
    }
    return files;
}

const support::TempDir &files() {
    static const support::TempDir dir;
    return dir;
}

// Pulls the output while the playlist plays; with a bed, a silent voice at kRate opens the output
// first and the playlist joins it (resampled when its rate differs).
void render(benchmark::State &state, const std::vector<std::string> &paths,
            const std::vector<std::string> &bed = {}) {
    support::ManualAudioOutput *output = nullptr;
    playback::setAudioOutputFactory([&output] {
        auto o = std::make_unique<support::ManualAudioOutput>(kPull);
        output = o.get();
        return o;
    });
    std::unique_ptr<ACMRenderer> under;
    if (!bed.empty()) {
        under = std::move(ACMRenderer::initWithPlaylist(bed)).value();
        under->setAmp(0.0);
        under->start();
    }
    std::unique_ptr<ACMRenderer> renderer = ACMRenderer::initWithPlaylist(paths);
    if (!renderer) {
        state.SkipWithError("the renderer did not build");
        return;
    }
    renderer->setDoesLoop(true);
    renderer->setAmp(0.8);
    renderer->start();
    if (!renderer->playing()) {
        state.SkipWithError("the renderer does not play");
        return;
    }
    uint64_t frames = 0;
    for (auto _ : state) {
        output->pull(kPull);
        frames += kPull;
        benchmark::DoNotOptimize(output->left().data());
    }
    renderer.reset();
    under.reset();
    playback::setAudioOutputFactory({});
    state.counters["frames_per_s"] =
        benchmark::Counter(double(frames), benchmark::Counter::kIsRate);
    state.counters["x_realtime"] =
        benchmark::Counter(double(frames) / kRate, benchmark::Counter::kIsRate);
}

void BM_RenderPacked(benchmark::State &state) {
    static const auto paths = playlist(files(), "packed", 20);
    render(state, paths);
}
BENCHMARK(BM_RenderPacked);

// Pump and conversion with the cheapest decoding: the renderer's own share of the work.
void BM_RenderLossless(benchmark::State &state) {
    static const auto paths = playlist(files(), "lossless", 20);
    render(state, paths);
}
BENCHMARK(BM_RenderLossless);

// The lossless playlist at another rate, resampled into an output at kRate: beside
// BM_RenderLossless, the resampler's cost per output frame (at 44100 Hz the decoding is twice
// that row's, at 11025 Hz half).
void BM_RenderResampled(benchmark::State &state) {
    const auto rate = static_cast<uint32_t>(state.range(0));
    static std::map<uint32_t, std::vector<std::string>> made;
    std::vector<std::string> &paths = made[rate];
    for (unsigned i = 0; paths.size() < 3; ++i) {
        const std::string name = "lossless_" + std::to_string(rate) + "_" + std::to_string(i);
        paths.push_back(files().write(name + ".acm", losslessACM(20 * rate, i, rate)));
    }
    static const std::vector<std::string> bed = {files().write("bed.acm", losslessACM(100, 7))};
    render(state, paths, bed);
}
BENCHMARK(BM_RenderResampled)->ArgName("rate")->Arg(44100)->Arg(11025);

const std::vector<std::string> &tenMinutes() {
    static const auto paths = playlist(files(), "packed_long", 200);
    return paths;
}

// What the export rows write: the packed playlist above (random columns, noise-like once
// decoded), or ten minutes of music or of white noise at half of full scale, each stored
// losslessly in three entries of 200 s.
enum Content { Packed, Music, Noise };

const std::vector<std::string> &tenMinutesOf(int content) {
    if (content == Packed) return tenMinutes();
    static std::map<int, std::vector<std::string>> made;
    std::vector<std::string> &paths = made[content];
    for (uint32_t i = 0; paths.size() < 3; ++i) {
        const uint64_t frames = 200 * kRate;
        const support::Pcm pcm =
            content == Music
                ? support::makeMusic(kRate, kChannels, frames, i + 1)
                : support::makeSignal(support::Signal::Noise, kRate, kChannels, frames, i + 1);
        const std::string name = (content == Music ? "music" : "noise") + std::to_string(i);
        paths.push_back(files().write(name + ".acm",
                                      support::encodeLosslessACM(pcm.samples, kChannels, kRate)));
    }
    return paths;
}

void exportRows(benchmark::internal::Benchmark *b) {
    b->ArgNames({"format", "content"});
    b->Args({static_cast<int>(ExportFormat::AIFF), Packed});
    b->Args({static_cast<int>(ExportFormat::WAV), Packed});
    for (int content : {Packed, Music, Noise})
        b->Args({static_cast<int>(ExportFormat::FLAC), content});
}

void BM_ExportTenMinutes(benchmark::State &state) {
    const auto &paths = tenMinutesOf(static_cast<int>(state.range(1)));
    // An export plays nothing: the renderer never opens an output.
    std::unique_ptr<ACMRenderer> renderer = ACMRenderer::initWithPlaylist(paths);
    if (!renderer) {
        state.SkipWithError("the renderer did not build");
        return;
    }
    const auto format = static_cast<ExportFormat>(state.range(0));
    const std::string out = (files().path() / "export").string();
    for (auto _ : state) {
        if (!renderer->exportTo(out, format)) state.SkipWithError("the export failed");
    }
    state.counters["x_realtime"] = benchmark::Counter(
        600.0 * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["MB"] = static_cast<double>(std::filesystem::file_size(out)) / 1e6;
}
BENCHMARK(BM_ExportTenMinutes)
    ->Apply(exportRows)
    ->Unit(benchmark::kMillisecond)
    ->MeasureProcessCPUTime()
    ->UseRealTime();

// A program on PATH, or empty.
std::string onPath(const std::string &name) {
    const char *path = std::getenv("PATH");
    std::string dirs = path ? path : "";
    for (size_t start = 0; start <= dirs.size();) {
        const size_t end = std::min(dirs.find(':', start), dirs.size());
        const std::string candidate = dirs.substr(start, end - start) + "/" + name;
        if (end > start && ::access(candidate.c_str(), X_OK) == 0) return candidate;
        start = end + 1;
    }
    return {};
}

// Runs a program to its end; true when it exits with 0.
bool runProgram(const std::vector<std::string> &args) {
    std::vector<char *> argv;
    for (const std::string &a : args) argv.push_back(const_cast<char *>(a.c_str()));
    argv.push_back(nullptr);
    pid_t pid;
    if (posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) return false;
    int status = 0;
    return waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// The FLAC rows' baseline: the flac tool at its default level, from a WAV file of the PCM that the
// export writes (in the page cache after its first read), to a FLAC file beside it.
void BM_FlacToolTenMinutes(benchmark::State &state) {
    const std::string flac = onPath("flac");
    if (flac.empty()) {
        state.SkipWithError("no flac tool on PATH");
        return;
    }
    const std::string content = std::to_string(state.range(0));
    const std::string wav = (files().path() / ("same_pcm" + content + ".wav")).string();
    const std::string out = (files().path() / ("same_pcm" + content + ".flac")).string();
    if (!std::filesystem::exists(wav)) {
        auto renderer =
            ACMRenderer::initWithPlaylist(tenMinutesOf(static_cast<int>(state.range(0))));
        if (!renderer || !renderer->exportTo(wav, ExportFormat::WAV)) {
            state.SkipWithError("the WAV export failed");
            return;
        }
    }
    for (auto _ : state) {
        if (!runProgram({flac, "--silent", "--force", "-o", out, wav})) {
            state.SkipWithError("flac failed");
            return;
        }
    }
    state.counters["x_realtime"] = benchmark::Counter(
        600.0 * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["MB"] = static_cast<double>(std::filesystem::file_size(out)) / 1e6;
}
BENCHMARK(BM_FlacToolTenMinutes)
    ->ArgName("content")
    ->Arg(Packed)
    ->Arg(Music)
    ->Arg(Noise)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// The pass over the ten-minute playlist, from a freshly opened one each time, until it has ended;
// beside it, the same decoding and checkpoints without the samples and their peaks (what the pass
// did before it drew), for the peaks' share. The reporter prints the ratio.
template <typename Pass> void passRow(benchmark::State &state, Pass pass) {
    const auto &paths = tenMinutes();
    for (auto _ : state) {
        state.PauseTiming();
        auto playlist = std::move(playback::Playlist::fromFiles(paths, std::nullopt)).value();
        state.ResumeTiming();
        pass(*playlist);
        state.PauseTiming();
        playlist.reset();
        state.ResumeTiming();
    }
    state.counters["x_realtime"] = benchmark::Counter(
        600.0 * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

void BM_IndexPassTenMinutes(benchmark::State &state) {
    passRow(state, [](const playback::Playlist &playlist) {
        playback::IndexPass::start(playlist)->wait();
    });
}
BENCHMARK(BM_IndexPassTenMinutes)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();

void BM_IndexOnlyTenMinutes(benchmark::State &state) {
    passRow(state, [](const playback::Playlist &playlist) {
        std::thread([&] {
            for (const auto &source : playlist.entries()) {
                const auto *acm = dynamic_cast<const ACMData *>(source.get());
                if (auto filler = acm ? sources::IndexFiller::over(*acm) : nullptr)
                    while (filler->fill()) {}
            }
        }).join();
    });
}
BENCHMARK(BM_IndexOnlyTenMinutes)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();

// The peaks of a three-hour stream (22050 Hz stereo) laid out and filled: their bytes against
// its samples'.
void BM_PeaksOfThreeHours(benchmark::State &state) {
    const uint64_t frames = uint64_t{3} * 3600 * kRate;
    std::vector<int16_t> stretch(size_t{1} << 18);
    std::mt19937 random(5);
    for (auto &s : stretch) s = static_cast<int16_t>(random());
    size_t bytes = 0;
    for (auto _ : state) {
        playback::Peaks peaks(frames, kChannels);
        for (uint64_t at = 0; at < frames; at += stretch.size() / kChannels)
            peaks.add(stretch.data(), stretch.size() / kChannels);
        peaks.finish();
        bytes = peaks.bytes();
    }
    state.counters["peak_MB"] = static_cast<double>(bytes) / 1e6;
    state.counters["pcm_share_pct"] =
        100.0 * static_cast<double>(bytes) / static_cast<double>(frames * kChannels * 2);
}
BENCHMARK(BM_PeaksOfThreeHours)->Unit(benchmark::kMillisecond)->Iterations(1);

const std::vector<std::string> &tenMinuteFile() {
    static const std::vector<std::string> paths = {
        files().write("ten_minutes.acm", packedACM(600 * kRate, 9))};
    return paths;
}

void seekRows(benchmark::internal::Benchmark *b) {
    b->ArgName("after_pass")->Arg(0)->Arg(1)->Iterations(100)->UseManualTime();
    b->Unit(benchmark::kMillisecond);
}

// Each seek (gotoPct to a random position) timed on its own: the median and the worst. Before the
// pass, every seek is the first of a freshly opened playlist, as after opening a document; after
// it, the seeks follow each other on one playlist whose pass has ended.
void seeks(benchmark::State &state, const std::vector<std::string> &(*paths)()) {
    const bool afterPass = state.range(0) != 0;
    std::unique_ptr<playback::Playlist> playlist;
    auto open = [&] {
        playlist = std::move(playback::Playlist::fromFiles(paths(), std::nullopt)).value();
        if (!afterPass) return;
        playback::IndexPass::start(*playlist)->wait();
    };
    open();
    std::mt19937 rng(3);
    std::vector<double> ms;
    for (auto _ : state) {
        if (!afterPass) open();
        const double pct = static_cast<double>(rng() % 100000) / 100000.0;
        const auto start = std::chrono::steady_clock::now();
        playlist->gotoPct(pct);
        const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
        state.SetIterationTime(took.count());
        ms.push_back(took.count() * 1000);
    }
    std::sort(ms.begin(), ms.end());
    if (ms.empty()) return;
    state.counters["median_ms"] = ms[ms.size() / 2];
    state.counters["worst_ms"] = ms.back();
}

BENCHMARK_CAPTURE(seeks, InATenMinuteFile, tenMinuteFile)->Apply(seekRows);
BENCHMARK_CAPTURE(seeks, AcrossTheTenMinutePlaylist, tenMinutes)->Apply(seekRows);

// The pass's share of peaks, and each FLAC export's time and size beside the flac tool's, each
// the median of its repetitions when it has some.
void summary(const bench::Runs &runs) {
    struct Row {
        double ms, cpuMs, mb;
    };
    std::map<std::string, Row> rows;
    for (const auto &run : runs) {
        if (run.error_occurred ||
            (run.run_type != benchmark::BenchmarkReporter::Run::RT_Iteration &&
             run.aggregate_name != "median"))
            continue;
        const auto mb = run.counters.find("MB");
        rows[run.run_name.str()] = {run.GetAdjustedRealTime(), run.GetAdjustedCPUTime(),
                                    mb == run.counters.end() ? 0.0 : double(mb->second)};
    }
    // Processor time of the pass's thread (the main one waits), which a busy machine disturbs
    // less than the time on the clock.
    const auto pass = rows.find("BM_IndexPassTenMinutes/process_time");
    const auto plain = rows.find("BM_IndexOnlyTenMinutes/process_time");
    if (pass != rows.end() && plain != rows.end() && plain->second.cpuMs > 0)
        std::printf("The pass with peaks %.1f ms, without %.1f ms: the peaks add %.1f%%\n",
                    pass->second.cpuMs, plain->second.cpuMs,
                    100 * (pass->second.cpuMs / plain->second.cpuMs - 1));
    const char *names[] = {"packed", "music", "noise"};
    for (int content : {Packed, Music, Noise}) {
        const std::string c = std::to_string(content);
        const auto ours =
            rows.find("BM_ExportTenMinutes/format:2/content:" + c + "/process_time/real_time");
        const auto tool = rows.find("BM_FlacToolTenMinutes/content:" + c + "/real_time");
        if (ours == rows.end() || tool == rows.end() || tool->second.ms <= 0 ||
            tool->second.mb <= 0)
            continue;
        std::printf("FLAC export of %s %.1f ms, %.2f MB; flac tool %.1f ms, %.2f MB: %.2fx the "
                    "tool's time, %+.2f%% its size\n",
                    names[content], ours->second.ms, ours->second.mb, tool->second.ms,
                    tool->second.mb, ours->second.ms / tool->second.ms,
                    100 * (ours->second.mb / tool->second.mb - 1));
    }
}

} // namespace

int main(int argc, char **argv) {
    return bench::run(argc, argv, summary);
}
