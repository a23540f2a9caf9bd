#include "base/log.h"
#include "playback/audio_log.h"
#include "playback/notifications.h"
#include "playback/renderer.h"
#include "playback/status_text.h"
#include "sources/acm_data.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr int32_t kNoOutput = playback::statusCode("none");

inline float sampleAt(const uint8_t *block, size_t index) {
    auto value = static_cast<int16_t>(block[2 * index] | block[2 * index + 1] << 8);
    return static_cast<float>(value) / 32767.0f;
}

} // namespace

int32_t ACMRenderer::_initAUGraph(double rate) {
    _ag = playback::makeAudioOutput();
    if (!_ag) return kNoOutput;
    if (int32_t status = _ag->open(rate, &ACMRenderer::RenderCB, this)) return status;
    // Two 16-bit samples per frame at most, for the largest pull the output makes.
    _pump.assign(static_cast<size_t>(_ag->maxFrames()) * 4, 0);
    return 0;
}

int ACMRenderer::RenderCB(void *context, uint32_t frames, float *left, float *right) {
    auto *r = static_cast<ACMRenderer *>(context);
    const bool stereo = r->_channels > 1;
    const uint32_t n = std::min<uint32_t>(frames, static_cast<uint32_t>(r->_pump.size() / 4));
    const uint8_t *block = r->_bufferSamples(stereo ? n * 2 : n);

    size_t next = 0;
    for (uint32_t i = 0; i < n; ++i) {
        float l = 0.0f, rr = 0.0f;
        if (block) {
            l = sampleAt(block, next++);
            rr = stereo ? sampleAt(block, next++) : l;
            const auto gain = static_cast<float>(r->_amp.load(std::memory_order_relaxed));
            if (gain != 1.0f) {
                l *= gain;
                rr *= gain;
            }
        }
        left[i] = l;
        right[i] = rr;
    }
    std::fill(left + n, left + frames, 0.0f);
    std::fill(right + n, right + frames, 0.0f);

    r->_progress();
    return 0;
}

const uint8_t *ACMRenderer::_bufferSamples(uint32_t samples) {
    const size_t want = static_cast<size_t>(samples) * 2;
    size_t filled = 0;
    bool haveBlock = false;
    // Advances since the last sample read: a looping playlist whose every source is empty or
    // unreadable would otherwise spin here for ever.
    size_t idleAdvances = 0;
    const size_t maxIdleAdvances = _acms.size() + 2;

    while (filled < want) {
        const uint64_t current = _currentACM.load(std::memory_order_relaxed);
        const bool inEpilogue = _epilogue.load(std::memory_order_relaxed) == EpiloguePlaying;
        ACMData *source = nullptr;
        if (inEpilogue)
            source = current < _epilogueNames.size() ? _epilogueAtIndex(current) : nullptr;
        else
            source = current < _acms.size() ? _acms[current].get() : nullptr;
        if (!source)
            playback::logFromAudioThread("No acm at index %u of %lu??",
                                         static_cast<uint32_t>(current),
                                         static_cast<unsigned long>(_acms.size()));

        if (source && source->PCMTell() < source->PCMTotal()) {
            if (!haveBlock) {
                std::memset(_pump.data(), 0, want);
                haveBlock = true;
            }
            const uint64_t before = source->PCMTell();
            const int64_t got = source->bufferSamples(_pump.data() + filled,
                                                      static_cast<uint32_t>(want - filled), false);
            const uint64_t after = source->PCMTell();
            if (got > 0) {
                filled += static_cast<size_t>(got);
                idleAdvances = 0;
                const uint64_t frames = after > before ? after - before : 0;
                const bool counted = _epilogue.load(std::memory_order_relaxed) == EpiloguePlaying;
                (counted ? _totalEpiloguePCMPlayed : _totalPCMPlayed)
                    .fetch_add(frames, std::memory_order_relaxed);
                continue;
            }
            // Less room than one frame: the rest of this pull stays silent.
            if (want - filled < static_cast<size_t>(source->channels()) * 2) break;
            // Otherwise the source stops short of its length (truncated or corrupt): it has
            // ended, and play moves on as from any source that reached its end.
        }

        if (++idleAdvances > maxIdleAdvances) break;
        if (!_advACM()) {
            _noteFinish();
            break;
        }
    }
    return haveBlock ? _pump.data() : nullptr;
}

void ACMRenderer::_noteFinish() {
    if (_delegate.load(std::memory_order_relaxed))
        _finishNoted.store(true, std::memory_order_relaxed);
}

void ACMRenderer::_progress() {
    if (_delegate.load(std::memory_order_relaxed) &&
        _delegateAnswersProgress.load(std::memory_order_relaxed))
        _progressNoted.store(true, std::memory_order_relaxed);
}

void ACMRenderer::start() {
    if (_nowPlaying.load(std::memory_order_relaxed)) return;
    if (_ag->start() != 0) return;
    _nowPlaying.store(true, std::memory_order_relaxed);
    playback::wakeUpDelivery();
}

void ACMRenderer::stop() {
    if (!_nowPlaying.load(std::memory_order_relaxed)) return;
    if (int32_t status = _ag->stop())
        base::log("ERROR '%.4s' from AudioOutputUnitStop", playback::statusText(status).data());
    else
        _nowPlaying.store(false, std::memory_order_relaxed);
}

void ACMRenderer::setAmp(double amp) {
    _amp.store(amp > 0.0 ? (amp < 1.0 ? amp : 1.0) : 0.0, std::memory_order_relaxed);
}
