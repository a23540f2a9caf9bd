#include "playback/mixer.h"

#include "playback/reasons.h"
#include "playback/voice.h"

#include <algorithm>
#include <thread>

namespace playback {
namespace {

// How far apart a voice's rate and the output's may lie. Resampling reads a voice's frames at its
// rate over the output's for every output frame, and lays out room for a whole pull of them: a
// damaged stream declaring thousands of millions of frames a second would claim gigabytes.
constexpr double kMaxRateRatio = 64;

} // namespace

Mixer &Mixer::shared() {
    // Lives for the process: the output's thread may call in until the very end.
    static Mixer *mixer = new Mixer;
    return *mixer;
}

Mixer::Mixer() : _owned(std::make_unique<const Voices>()), _voices(_owned.get()) {}

void Mixer::render(void *context, uint32_t frames, float *left, float *right) {
    auto *self = static_cast<Mixer *>(context);
    self->_callbacks.fetch_add(1, std::memory_order_seq_cst);
    std::fill(left, left + frames, 0.0f);
    std::fill(right, right + frames, 0.0f);
    for (Voice *voice : *self->_voices.load(std::memory_order_seq_cst))
        voice->mix(left, right, frames);
    self->_callbacks.fetch_add(1, std::memory_order_release);
}

void Mixer::_publish(std::unique_ptr<const Voices> voices) {
    _voices.store(voices.get(), std::memory_order_seq_cst);
    // A callback that began before the store may still read the old set: wait for its end.
    // One that begins after it reads the new set.
    const uint64_t seen = _callbacks.load(std::memory_order_seq_cst);
    if (seen % 2 == 1)
        while (_callbacks.load(std::memory_order_acquire) == seen) std::this_thread::yield();
    _owned = std::move(voices);
}

base::Status Mixer::add(Voice &voice, uint32_t rate) {
    const Voices &now = *_owned;
    if (std::find(now.begin(), now.end(), &voice) != now.end()) return {};
    if (_output && now.empty() && _output->rate() != rate) close();
    if (!_output) {
        std::unique_ptr<AudioOutput> output = makeAudioOutput();
        if (base::Status opened = output->open(rate, &Mixer::render, this); !opened) return opened;
        _output = std::move(output);
    }
    if (const double at = _output->rate(); rate > at * kMaxRateRatio || rate * kMaxRateRatio < at)
        return base::Failure(
            base::Text(reason("__RATES_TOO_FAR_APART__"),
                       {std::to_string(rate), std::to_string(static_cast<uint32_t>(at)),
                        std::to_string(static_cast<int>(kMaxRateRatio))}));
    voice.prepare(static_cast<uint32_t>(_output->rate()), _output->maxFrames());
    auto voices = std::make_unique<Voices>(now);
    voices->push_back(&voice);
    const bool first = now.empty();
    _publish(std::move(voices));
    if (first) {
        if (base::Status started = _output->start(); !started) {
            remove(voice);
            return started;
        }
    }
    return {};
}

void Mixer::remove(Voice &voice) {
    const Voices &now = *_owned;
    if (std::find(now.begin(), now.end(), &voice) == now.end()) return;
    auto voices = std::make_unique<Voices>(now);
    std::erase(*voices, &voice);
    const bool last = voices->empty();
    _publish(std::move(voices));
    // Nothing sounds: the device rests (it stays open).
    if (last && _output) _output->stop();
}

void Mixer::close() {
    if (!_output) return;
    _output->close();
    _output.reset();
}

} // namespace playback
