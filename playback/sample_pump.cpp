// The sample pump: the playlist read on the audio thread, across entries, loops and epilogues.

#include "playback/audio_log.h"
#include "playback/playlist.h"
#include "sources/sound_source.h"

namespace playback {

size_t Playlist::read(int16_t *samples, size_t count) {
    size_t filled = 0;
    if (_ended.load(std::memory_order_relaxed)) {
        _endsOfPlay.fetch_add(1, std::memory_order_relaxed);
        return 0;
    }
    // Advances since the last sample read: a looping playlist whose every source is empty or
    // unreadable would otherwise spin here for ever.
    size_t idleAdvances = 0;
    const size_t maxIdleAdvances = _acms.size() + 2;

    while (filled < count) {
        const uint64_t current = _currentACM.load(std::memory_order_relaxed);
        const bool inEpilogue = _epilogue.load(std::memory_order_relaxed) == EpiloguePlaying;
        SoundSource *source = nullptr;
        if (inEpilogue)
            source = current < _epilogueNames.size() ? _epilogueAtIndex(current) : nullptr;
        else
            source = current < _acms.size() ? _acms[current].get() : nullptr;
        if (!source)
            logFromAudioThread("No acm at index %u of %lu??", static_cast<uint32_t>(current),
                               static_cast<unsigned long>(_acms.size()));

        if (source && source->PCMTell() < source->PCMTotal()) {
            // Whole frames of the source: less room than one leaves the rest of this pull silent.
            const size_t channels = source->channels();
            const size_t room = (count - filled) / channels;
            if (room == 0) break;
            const uint64_t before = source->PCMTell();
            const size_t got = source->readFrames(samples + filled, room);
            const uint64_t after = source->PCMTell();
            if (got > 0) {
                filled += got * channels;
                idleAdvances = 0;
                const uint64_t frames = after > before ? after - before : 0;
                const bool counted = _epilogue.load(std::memory_order_relaxed) == EpiloguePlaying;
                (counted ? _totalEpiloguePCMPlayed : _totalPCMPlayed)
                    .fetch_add(frames, std::memory_order_relaxed);
                continue;
            }
            // The source stops short of its length (truncated or corrupt): it has ended, and
            // play moves on as from any source that reached its end.
        }

        if (++idleAdvances > maxIdleAdvances) break;
        if (!_advACM()) {
            _ended.store(true, std::memory_order_relaxed);
            _endsOfPlay.fetch_add(1, std::memory_order_relaxed);
            break;
        }
    }
    return filled;
}

} // namespace playback
