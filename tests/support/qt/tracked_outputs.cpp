#include "tests/support/qt/tracked_outputs.h"

#include <algorithm>

namespace support {
namespace {

std::vector<playback::ManualAudioOutput *> &live() {
    static std::vector<playback::ManualAudioOutput *> outputs;
    return outputs;
}

class TrackedOutput : public playback::ManualAudioOutput {
public:
    TrackedOutput() { live().push_back(this); }
    ~TrackedOutput() override { std::erase(live(), this); }
};

} // namespace

std::unique_ptr<playback::AudioOutput> makeTrackedOutput() {
    return std::make_unique<TrackedOutput>();
}

std::vector<playback::ManualAudioOutput *> liveOutputs() {
    return live();
}

playback::ManualAudioOutput *latestOutput() {
    return live().empty() ? nullptr : live().back();
}

} // namespace support
