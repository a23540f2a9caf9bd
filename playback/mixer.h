#pragma once

// The process's one audio output and the voices sounding through it. SDL's dummy and disk
// drivers allow one open device per process, and a real sound server takes tens of milliseconds
// to open one, so the output is opened once and kept: starting, pausing, resuming and seeking a
// renderer only adds its voice to the mix or takes it out, which takes effect with the next
// buffer. The output runs at the rate of the voice that opened it; when nothing sounds and a
// voice of another rate joins, it is reopened at that rate. A voice of another rate than the
// output's, joining while others sound, is resampled, unless the two rates lie more than 64 times
// apart: then it does not join.
//
// The audio thread takes no lock: the main thread publishes each new set of voices through an
// atomic pointer, and before it lets an old set or a voice go it waits for the callback that may
// still be reading it (the callback counts its entries and exits).

#include "base/result.h"
#include "playback/audio_output.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

namespace playback {

class Voice;

class Mixer {
public:
    static Mixer &shared();

    // Main thread: the voice, over a playlist at rate, joins the mix; the output is opened if
    // there is none. Why not, when the output fails or the rate lies too far from the output's
    // (the voice is then out).
    base::Status add(Voice &voice, uint32_t rate);
    // Main thread: the voice leaves the mix; returns once no callback reads it any more.
    void remove(Voice &voice);
    // Main thread, while nothing sounds: closes the output; the next add opens another.
    void close();

    // The open output, or null.
    AudioOutput *output() const { return _output.get(); }

private:
    using Voices = std::vector<Voice *>;

    Mixer();
    static void render(void *context, uint32_t frames, float *left, float *right);
    void _publish(std::unique_ptr<const Voices> voices);

    std::unique_ptr<AudioOutput> _output;
    std::unique_ptr<const Voices> _owned; // main thread: what _voices points to
    std::atomic<const Voices *> _voices;
    std::atomic<uint64_t> _callbacks{0}; // odd while a callback runs
};

} // namespace playback
