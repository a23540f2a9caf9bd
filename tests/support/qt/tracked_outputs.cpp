/*
 * Keeps a list of living manual outputs in creation order: each adds itself when constructed and
 * removes itself when destroyed, so the last element is the newest.
 */
#include "tests/support/qt/tracked_outputs.h"

#include <algorithm>

namespace support {
namespace {

// A function-local static is ready at first use, whatever the order of static initialization
// elsewhere.
std::vector<ManualAudioOutput *> &live() {
    static std::vector<ManualAudioOutput *> outputs;
    return outputs;
}

class TrackedOutput : public ManualAudioOutput {
public:
    TrackedOutput() { live().push_back(this); }
    ~TrackedOutput() override { std::erase(live(), this); }
};

} // namespace

std::unique_ptr<playback::AudioOutput> makeTrackedOutput() {
    return std::make_unique<TrackedOutput>();
}

std::vector<ManualAudioOutput *> liveOutputs() {
    return live();
}

ManualAudioOutput *latestOutput() {
    return live().empty() ? nullptr : live().back();
}

} // namespace support
