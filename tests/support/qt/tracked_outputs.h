#pragma once

// Audio outputs that the tests pull by hand, kept track of while they live.

#include "playback/audio_output.h"

#include <memory>
#include <vector>

namespace support {

// The audio output factory of the Qt tests.
std::unique_ptr<playback::AudioOutput> makeTrackedOutput();
// The outputs still alive, oldest first; latestOutput() is the newest, null when none is.
std::vector<playback::ManualAudioOutput *> liveOutputs();
playback::ManualAudioOutput *latestOutput();

} // namespace support
