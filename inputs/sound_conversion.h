#pragma once

// A sound's samples brought to the rate and channels a game expects of a resource.

#include "base/result.h"

#include <cstdint>
#include <span>
#include <vector>

namespace inputs {

// Interleaved 16-bit samples of channels channels at rate, as toChannels (1 or 2) at toRate:
// mono from the mean of every channel, stereo from the first two or from mono twice, another rate
// through the players' band-limited resampler. Fails for a channel count it cannot give.
base::Result<std::vector<int16_t>> convertSound(std::span<const int16_t> samples, uint32_t rate,
                                                uint32_t channels, uint32_t toRate,
                                                uint32_t toChannels);

} // namespace inputs
