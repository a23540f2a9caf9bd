// Parse times of the archive readers on game-sized generated files: a KEY index of 60,000
// resources over 300 archives, a string table of 120,000 entries, a plain archive of 20,000
// entries (and the same archive compressed both ways), and the copy of entry bytes.
//
// Memory counters come from this program's own operator new, which counts the bytes the C++
// heap hands out (malloc_usable_size of each block): peak_heap_bytes is the most held at once
// during one parse above what was held before it, retained_bytes what the parsed object still
// holds afterwards. Allocations that bypass operator new (zlib's inflate state, about 40 KB) are
// not counted. The input file itself is counted in neither.

#include "archives/biff_data.h"
#include "archives/key_data.h"
#include "archives/tlk_data.h"
#include "tests/support/archive_builder.h"
#include "tests/support/temp_dir.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <malloc.h>
#include <new>

namespace {

std::atomic<int64_t> gLive{0};
std::atomic<int64_t> gPeak{0};

void *counted(void *p) {
    if (!p) throw std::bad_alloc();
    const int64_t live = gLive += static_cast<int64_t>(malloc_usable_size(p));
    int64_t peak = gPeak.load();
    while (live > peak && !gPeak.compare_exchange_weak(peak, live)) {}
    return p;
}

void uncounted(void *p) {
    if (!p) return;
    gLive -= static_cast<int64_t>(malloc_usable_size(p));
    std::free(p);
}

} // namespace

// GCC sees the malloc inside these and the free inside delete as a mismatched pair.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void *operator new(size_t size) {
    return counted(std::malloc(size));
}
void *operator new[](size_t size) {
    return counted(std::malloc(size));
}
void operator delete(void *p) noexcept {
    uncounted(p);
}
void operator delete[](void *p) noexcept {
    uncounted(p);
}
void operator delete(void *p, size_t) noexcept {
    uncounted(p);
}
void operator delete[](void *p, size_t) noexcept {
    uncounted(p);
}

namespace {

// Measures one parse: peak held above the start, and what stays held when done() runs.
class HeapWindow {
public:
    HeapWindow() : start_(gLive.load()) { gPeak.store(start_); }
    int64_t peak() const { return gPeak.load() - start_; }
    int64_t retained() const { return gLive.load() - start_; }

private:
    int64_t start_;
};

constexpr uint32_t kKeyArchives = 300;
constexpr uint32_t kKeyResources = 60000;
constexpr uint32_t kTlkEntries = 120000;
constexpr uint32_t kBiffEntries = 20000;
constexpr uint32_t kEntryBytes = 2048;

std::string nameOf(uint32_t i) {
    std::string s = "R" + std::to_string(i);
    return s.substr(0, 8);
}

const std::string &keyPath() {
    static support::TempDir dir;
    static const std::string path = [] {
        std::vector<support::KeyArchive> archives;
        for (uint32_t a = 0; a < kKeyArchives; ++a)
            archives.push_back({"data:area" + std::to_string(a) + ".bif", 1});
        std::vector<support::KeyResource> resources;
        for (uint32_t r = 0; r < kKeyResources; ++r) {
            // Every third resource is not a sound, as in a real game's index.
            const uint16_t type = r % 3 == 2 ? 1002 : 4;
            resources.push_back(
                {nameOf(r), type, support::makeLocator(r % kKeyArchives, r / kKeyArchives)});
        }
        return dir.write("chitin.key", support::buildKey(archives, resources));
    }();
    return path;
}

const std::vector<uint8_t> &tlkBytes() {
    static const auto bytes = [] {
        std::vector<support::TlkEntry> entries;
        for (uint32_t i = 0; i < kTlkEntries; ++i)
            entries.push_back(
                {i % 4 == 0 ? nameOf(i) : "", "The text of entry " + std::to_string(i) + "."});
        return support::buildTlk(entries);
    }();
    return bytes;
}

const std::vector<uint8_t> &plainBiff() {
    static const auto bytes = [] {
        std::vector<support::BiffEntry> entries;
        uint32_t seed = 1;
        for (uint32_t i = 0; i < kBiffEntries; ++i) {
            // Noise, which zlib cannot shrink, like the games' ACM streams.
            std::vector<uint8_t> payload(kEntryBytes);
            for (auto &b : payload)
                b = static_cast<uint8_t>((seed = seed * 1103515245 + 12345) >> 16);
            entries.push_back({support::makeLocator(0, i),
                               static_cast<uint16_t>(i % 5 == 4 ? 1 : 4), std::move(payload)});
        }
        return support::buildBiff(entries);
    }();
    return bytes;
}

void BM_KeyParse(benchmark::State &state) {
    const std::string &path = keyPath();
    int64_t peak = 0, retained = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto key = KEYData::initWithPath(path, false);
        HeapWindow window;
        state.ResumeTiming();
        key->setData();
        state.PauseTiming();
        peak = window.peak();
        retained = window.retained();
        if (key->loaded() != 1.0) state.SkipWithError("parse did not end");
        key.reset();
        state.ResumeTiming();
    }
    state.counters["resources"] = kKeyResources;
    state.counters["peak_heap_bytes"] = static_cast<double>(peak);
    state.counters["retained_bytes"] = static_cast<double>(retained);
    state.SetItemsProcessed(state.iterations() * kKeyResources);
}
BENCHMARK(BM_KeyParse)->Unit(benchmark::kMillisecond);

void BM_TlkParse(benchmark::State &state) {
    const auto bytes = base::makeBytes(tlkBytes());
    int64_t peak = 0, retained = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto tlk = TLKData::initWithData(bytes);
        HeapWindow window;
        state.ResumeTiming();
        tlk->setData();
        state.PauseTiming();
        peak = window.peak();
        retained = window.retained();
        tlk.reset();
        state.ResumeTiming();
    }
    state.counters["entries"] = kTlkEntries;
    state.counters["peak_heap_bytes"] = static_cast<double>(peak);
    state.counters["retained_bytes"] = static_cast<double>(retained);
    state.SetItemsProcessed(state.iterations() * kTlkEntries);
}
BENCHMARK(BM_TlkParse)->Unit(benchmark::kMillisecond);

void parseArchive(benchmark::State &state, const std::vector<uint8_t> &file) {
    const auto bytes = base::makeBytes(file);
    int64_t peak = 0, retained = 0;
    size_t listed = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto biff = std::make_unique<BIFFData>();
        HeapWindow window;
        state.ResumeTiming();
        biff->setData(bytes);
        state.PauseTiming();
        peak = window.peak();
        retained = window.retained();
        listed = biff->strings().size();
        biff.reset();
        state.ResumeTiming();
    }
    state.counters["listed"] = static_cast<double>(listed);
    state.counters["file_bytes"] = static_cast<double>(file.size());
    state.counters["peak_heap_bytes"] = static_cast<double>(peak);
    state.counters["retained_bytes"] = static_cast<double>(retained);
    state.SetItemsProcessed(state.iterations() * kBiffEntries);
}

void BM_BiffPlainList(benchmark::State &state) {
    parseArchive(state, plainBiff());
}
BENCHMARK(BM_BiffPlainList)->Unit(benchmark::kMillisecond);

void BM_BifInflateAndList(benchmark::State &state) {
    static const auto file = support::buildBif(plainBiff());
    parseArchive(state, file);
}
BENCHMARK(BM_BifInflateAndList)->Unit(benchmark::kMillisecond);

void BM_BifcInflateAndList(benchmark::State &state) {
    static const auto file = [] {
        // Blocks of about 64 KB, as the games' tools write them.
        std::vector<support::BifcBlock> blocks(plainBiff().size() / 65536, {65536});
        return support::buildBifc(plainBiff(), blocks);
    }();
    parseArchive(state, file);
}
BENCHMARK(BM_BifcInflateAndList)->Unit(benchmark::kMillisecond);

void BM_DataAtIndex(benchmark::State &state) {
    BIFFData biff;
    biff.setData(base::makeBytes(plainBiff()));
    const auto count = static_cast<uint32_t>(biff.strings().size());
    uint32_t i = 0;
    int64_t bytes = 0;
    for (auto _ : state) {
        auto copy = biff.dataAtIndex(i);
        benchmark::DoNotOptimize(copy->data());
        bytes += static_cast<int64_t>(copy->size());
        i = (i + 1) % count;
    }
    state.counters["entry_bytes"] = kEntryBytes;
    state.SetBytesProcessed(bytes);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_DataAtIndex);

} // namespace
