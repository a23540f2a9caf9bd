#pragma once

// Audio outputs that the tests pull by hand, kept track of while they live.

#include "tests/support/manual_audio_output.h"

#include <memory>
#include <vector>

namespace support {

// The audio output factory of the Qt tests.
std::unique_ptr<playback::AudioOutput> makeTrackedOutput();
// The outputs still alive, oldest first; latestOutput() is the newest, null when none is. The
// process has one output at a time (playback/mixer.h): the newest is the one that sounds.
std::vector<ManualAudioOutput *> liveOutputs();
ManualAudioOutput *latestOutput();

} // namespace support
