/*
 * Fetches and decodes the selected entry's sound on a worker thread while the main thread keeps
 * the peaks to draw. select numbers each request and leaves it in a one-place slot; work takes it
 * from there, opens the sound and hands its peaks over through post, and takeNews picks them up on
 * the main thread. The number in _latest decides on both threads whether a request still counts.
 * _peaks needs no lock, as the worker never touches it.
 */
#include "ui/selection_waveform.h"

#include "playback/peaks.h"
#include "playback/sound_peaks.h"

namespace {

std::mutex stepMutex;

SelectionWaveform::Step &stepFunction() {
    static SelectionWaveform::Step step;
    return step;
}

} // namespace

SelectionWaveform::SelectionWaveform(QObject *parent) : QObject(parent) {}

SelectionWaveform::~SelectionWaveform() = default;

void SelectionWaveform::setStep(Step step) {
    const std::lock_guard lock(stepMutex);
    stepFunction() = std::move(step);
}

void SelectionWaveform::select(std::optional<uint32_t> entry, Fetch fetch) {
    if (entry == _entry) return;
    _entry = entry;
    _peaks.reset();
    {
        const std::lock_guard lock(_mutex);
        const uint64_t number = _latest + 1;
        // Selecting nothing also takes a new number, which drops the running request, but leaves
        // number 0 in the slot, so the worker goes back to waiting.
        _wanted = entry ? Request{number, *entry, std::move(fetch)} : Request{};
        _latest = number;
    }
    _wake.notify_one();
    if (entry && !_worker.joinable())
        _worker = std::jthread([this](const std::stop_token &stop) { work(stop); });
    emit changed();
}

waveform::Layout SelectionWaveform::layout() const {
    waveform::Layout layout;
    if (!_peaks) return layout;
    layout.parts.push_back({_peaks, false});
    layout.frames = _peaks->frames();
    return layout;
}

bool SelectionWaveform::dropped(uint64_t number, const std::stop_token &stop) const {
    return stop.stop_requested() || _latest != number;
}

void SelectionWaveform::post(uint64_t number, std::shared_ptr<const playback::Peaks> peaks) {
    if (peaks) {
        const std::lock_guard lock(_mutex);
        _opened = {number, std::move(peaks)};
    }
    _news.post();
}

void SelectionWaveform::takeNews() {
    {
        const std::lock_guard lock(_mutex);
        // Peaks of a request overtaken since they were posted are discarded here.
        if (_opened.peaks && _opened.number == _latest) _peaks = std::move(_opened.peaks);
        _opened = {};
    }
    emit changed();
}

void SelectionWaveform::work(const std::stop_token &stop) {
    for (;;) {
        Request request;
        {
            std::unique_lock lock(_mutex);
            if (!_wake.wait(lock, stop, [this] { return _wanted.number != 0; })) return;
            request = std::move(_wanted);
            _wanted = {};
        }
        Step step;
        {
            const std::lock_guard lock(stepMutex);
            // Copied out, so that the step runs without stepMutex and setStep is not held up by a
            // step that waits.
            step = stepFunction();
        }
        if (step) step(request.entry, stop);
        if (dropped(request.number, stop)) continue;
        const base::Result<base::Bytes> bytes = request.fetch();
        if (!bytes || dropped(request.number, stop)) continue;
        base::Result<std::unique_ptr<playback::SoundPeaks>> opened =
            playback::SoundPeaks::open(bytes.value());
        if (!opened) continue;
        const std::unique_ptr<playback::SoundPeaks> sound = std::move(opened).value();
        post(request.number, sound->peaks());
        // Progress is told once for each rise in the sixty-fourths known, not after every stretch
        // decoded.
        uint32_t told = 0;
        while (!dropped(request.number, stop) && sound->next())
            if (const uint32_t now = sound->peaks()->sixtyFourthsKnown(); now != told) {
                told = now;
                post(request.number, nullptr);
            }
        post(request.number, nullptr);
    }
}
