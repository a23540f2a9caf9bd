// The waveform picture: drawing it 2000 pixels wide (200 high, two channels) from the peaks of
// three entries of ten minutes in all, and of a three-hour stream, as the view redraws it.

#include "waveform/waveform.h"
#include "playback/peaks.h"

#include <benchmark/benchmark.h>

#include <random>

namespace {

// Peaks of parts of the given frames each, from noise at half of full scale.
waveform::Layout layoutOf(const std::vector<uint64_t> &parts) {
    std::vector<int16_t> stretch(size_t{1} << 16);
    std::mt19937 random(7);
    for (auto &s : stretch) s = static_cast<int16_t>(static_cast<int16_t>(random()) / 2);
    waveform::Layout layout;
    for (uint64_t frames : parts) {
        auto peaks = std::make_shared<playback::Peaks>(frames, 2);
        for (uint64_t at = 0; at < frames; at += stretch.size() / 2)
            peaks->add(stretch.data(), stretch.size() / 2);
        peaks->finish();
        layout.parts.push_back({peaks, false});
        layout.frames += frames;
    }
    layout.loopFrame = parts.front();
    return layout;
}

void draw(benchmark::State &state, const waveform::Layout &layout) {
    for (auto _ : state) {
        QImage image = waveform::picture(layout, QSize(2000, 200));
        waveform::shadePlayed(image, layout);
        benchmark::DoNotOptimize(image.constBits());
    }
}

void BM_DrawTenMinutes(benchmark::State &state) {
    static const waveform::Layout layout = layoutOf({200 * 22050, 200 * 22050, 200 * 22050});
    draw(state, layout);
}
BENCHMARK(BM_DrawTenMinutes)->Unit(benchmark::kMillisecond);

void BM_DrawThreeHours(benchmark::State &state) {
    static const waveform::Layout layout = layoutOf({uint64_t{3} * 3600 * 22050});
    draw(state, layout);
}
BENCHMARK(BM_DrawThreeHours)->Unit(benchmark::kMillisecond);

} // namespace
